/*
 * Builds the names of GLSL's own types once, by joining prefixes and sizes, and answers each
 * lookup from that set.
 */
#include "effects/GlslTypeNames.h"

#include <set>
#include <string>

namespace {

// The std::less<> comparator lets a string_view be looked up without making a string of it.
std::set<std::string, std::less<>> ListBuiltinTypeNames() {
  std::set<std::string, std::less<>> names = {"bool",     "int",       "uint",      "float",    "double",   "int8_t",
                                              "uint8_t",  "int16_t",   "uint16_t",  "int32_t",  "uint32_t", "int64_t",
                                              "uint64_t", "float16_t", "float32_t", "float64_t"};
  constexpr const char* kSizes[] = {"2", "3", "4"};
  for (const std::string size : kSizes) {
    for (const std::string prefix : {"b", "i", "u", "i8", "u8", "i16", "u16", "i32", "u32", "i64", "u64"}) {
      names.insert(prefix + "vec" + size);
    }
    for (const std::string prefix : {"", "d", "f16", "f32", "f64"}) {
      names.insert(prefix + "vec" + size);
      names.insert(prefix + "mat" + size);
      // Prefix "d", size "3" and rows "4" give "dmat3x4".
      for (const std::string rows : kSizes) names.insert(prefix + "mat" + size + "x" + rows);
    }
  }
  return names;
}

}  // namespace

bool IsGlslBuiltinTypeName(std::string_view type) {
  // The language lets one thread fill this on first use while others wait; afterwards it is only
  // read.
  static const auto kNames = ListBuiltinTypeNames();
  return kNames.contains(type);
}
