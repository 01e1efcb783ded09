/*
 * Counts the elements of an array of bound resources from the sizes written in its declared name,
 * and removes the records that exceed the limit. WrittenSizes cuts out the texts between brackets,
 * ReadSize turns one into a number, and LeaveOut applies their product to one list of the
 * description, in place. Macros are not looked up here, so a size that is no number leaves the
 * count as it was.
 */
#include "effects/BoundArrays.h"

#include <charconv>
#include <limits>
#include <optional>

#include "kernel/vLog.h"
#include "kernel/vSaturatingCount.h"

namespace {

/// The elements that the sizes written as numbers give; a size named by a macro counts as one.
uint64_t CountWrittenElements(std::string_view name) {
  uint64_t elements = 1;
  for (const std::string_view size : WrittenSizes(name)) {
    // "Maps[4][N]" counts 4 and "Maps[4][0x10u]" counts 64. The product saturates, as one that
    // wrapped round could come out small and pass the limit.
    if (const auto value = ReadSize(size)) elements = ZUN::SaturatingMultiply(elements, *value);
  }
  return elements;
}

template <class Record>
void LeaveOut(vArray<Record>& records, const char* path, auto element) {
  // Goes from the last record to the first, so that a removal does not disturb the indexes still
  // to be visited.
  for (uint32_t index = records.Count(); index-- > 0;) {
    const std::string_view name = records[index].name.View();
    const uint64_t elements = CountWrittenElements(name);
    if (elements <= vShader::kMaxBoundArrayElements) continue;
    // The message comes before the removal because `name` is a view into the record.
    ZUN::LogQova(ZUN::kLogError,
                 "%s : %s %.*s has %llu elements, more than the %llu that an array of textures, images, buffers or "
                 "acceleration structures may have; it is not declared, so the shaders that read it do not compile",
                 path, element(records[index]), static_cast<int>(name.size()), name.data(),
                 static_cast<unsigned long long>(elements), static_cast<unsigned long long>(vShader::kMaxBoundArrayElements));
    records.Remove(&records[index]);
  }
}

}  // namespace

std::vector<std::string_view> WrittenSizes(std::string_view name) {
  std::vector<std::string_view> sizes;
  for (size_t open = name.find('['); open != name.npos; open = name.find('[', open + 1)) {
    const size_t close = name.find(']', open);
    if (close == name.npos) break;
    sizes.push_back(name.substr(open + 1, close - open - 1));
  }
  return sizes;
}

std::optional<uint64_t> ReadSize(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  if (!text.empty() && (text.back() == 'u' || text.back() == 'U')) text.remove_suffix(1);
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Text left after the digits, as in "4+1", makes it no number, and so does "0x" or "u" alone,
  // which is empty once stripped.
  if (text.empty() || end != text.data() + text.size()) return std::nullopt;
  // On overflow from_chars leaves `value` at 0, which would read as a tiny size.
  return error == std::errc::result_out_of_range ? std::numeric_limits<uint64_t>::max() : value;
}

void LeaveOutHugeBoundArrays(vEffectDesc& desc, const char* path) {
  LeaveOut(desc.textures, path, [](const vEffectTextureDesc&) { return "SAMPLER"; });
  LeaveOut(desc.images, path, [](const vEffectImageDesc& image) { return image.isImage ? "IMAGE" : "STORAGE_IMAGE"; });
  LeaveOut(desc.buffers, path,
           [](const vEffectBufferDesc& buffer) { return buffer.isBuffer ? "BUFFER" : "TEXTURE_BUFFER"; });
  LeaveOut(desc.accelerationStructures, path,
           [](const vEffectAccelerationStructureDesc&) { return "ACCELERATION_STRUCTURE"; });
}
