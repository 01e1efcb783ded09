#include "passes/vPassFactory.h"

#include <string>
#include <string_view>
#include <vector>

#include "kernel/vFormat.h"
#include "kernel/vHash.h"
#include "kernel/vLog.h"
#include "kernel/vNearName.h"
#include "kernel/vString.h"
#include "passes/vPassBase.h"
#include "passes/vPassReadContext.h"

namespace {

struct Functions {
  uint32_t index = 0;  // in s_createInstanceFunctions
  vPassFactory::ReadFunction read = nullptr;
};

constinit ZUN::vHash<uint32_t, Functions> s_registered;  // by name id
constinit vArray<vPassFactory::CreateFunction> s_createInstanceFunctions;

/// The names registered, for a message about one that is not.
std::vector<std::string>& RegisteredNames() {
  static std::vector<std::string> s_names;
  return s_names;
}

/// " (one that is near: NAME)" for a type that is a registered one but for letter case or one slip.
std::string DescribeNearType(std::string_view name) {
  for (const std::string& registered : RegisteredNames()) {
    if (ZUN::EqualsIgnoringCase(registered, name) || ZUN::IsOneSlipApart(registered, name))
      return " (one that is near: " + registered + ")";
  }
  return {};
}

}  // namespace

void vPassFactory::Register(const char* name, ReadFunction read, CreateFunction create) {
  const uint32_t index = s_createInstanceFunctions.Count();
  if (!s_createInstanceFunctions.Append(create)) return;
  const uint32_t id = ZUN::HashName(name);
  if (!s_registered.Find(id)) RegisteredNames().emplace_back(name);
  s_registered[id] = {index, read};
}

vStatus vPassFactory::ReadPass(const char* name, vPassReadContext& context) {
  const Functions* type = s_registered.Find(ZUN::HashName(name));
  if (!type) {
    context.Tell("vPassSystem::Read : unable to find pass type %s%s", name, DescribeNearType(name).c_str());
    return kStatusFail;
  }
  context.typeIndex = type->index;
  type->read(context);
  return kStatusOk;
}

ZUN::vRefPtr<vPassBase> vPassFactory::CreatePass(uint32_t index) {
  return index < s_createInstanceFunctions.Count() ? s_createInstanceFunctions[index]() : nullptr;
}
