#include "passes/vPassFactory.h"

#include "kernel/vFormat.h"
#include "kernel/vHash.h"
#include "kernel/vLog.h"
#include "passes/vPassBase.h"
#include "passes/vPassReadContext.h"

namespace {

struct Functions {
  uint32_t index = 0;  // in s_createInstanceFunctions
  vPassFactory::ReadFunction read = nullptr;
};

constinit ZUN::vHash<uint32_t, Functions> s_registered;  // by name id
constinit vArray<vPassFactory::CreateFunction> s_createInstanceFunctions;

}  // namespace

void vPassFactory::Register(const char* name, ReadFunction read, CreateFunction create) {
  const uint32_t index = s_createInstanceFunctions.Count();
  if (s_createInstanceFunctions.Append(create)) s_registered[ZUN::HashName(name)] = {index, read};
}

vStatus vPassFactory::ReadPass(const char* name, vPassReadContext& context) {
  const Functions* type = s_registered.Find(ZUN::HashName(name));
  if (!type) {
    context.Tell("vPassSystem::Read : unable to find pass type %s", name);
    return kStatusFail;
  }
  context.typeIndex = type->index;
  type->read(context);
  return kStatusOk;
}

ZUN::vRefPtr<vPassBase> vPassFactory::CreatePass(uint32_t index) {
  return index < s_createInstanceFunctions.Count() ? s_createInstanceFunctions[index]() : nullptr;
}
