#include "kernel/vReadFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace ZUN {

std::optional<std::string> ReadWholeFile(const char* path) {
  if (!path) return std::nullopt;
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size >= UINT32_MAX) return std::nullopt;
  std::string bytes(size, '\0');
  if (!std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size)))
    return std::nullopt;
  return bytes;
}

const char* FindWideEncoding(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "UTF-16 with a byte-order mark";
  // One NUL in the first pair, not two: a text of NULs is no text at all, which its reader tells as such.
  if (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0')) return "UTF-16";
  return nullptr;
}

std::optional<size_t> FindNonUtf8(std::string_view text) {
  // The second byte of a sequence narrows what its lead allows: no long forms of shorter ones, no surrogates, nothing
  // past U+10FFFF. Later bytes only continue.
  struct Lead {
    uint8_t first, last;  ///< of the lead byte
    uint8_t followers;
    uint8_t secondLow, secondHigh;
  };
  constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
      {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
      {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
  };
  constexpr uint8_t kFirstNonAscii = 0x80;
  constexpr uint8_t kFollowerMask = 0xC0, kFollowerBits = 0x80;
  const auto byteAt = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
  for (size_t at = 0; at < text.size();) {
    const uint8_t lead = byteAt(at);
    if (lead < kFirstNonAscii) {
      ++at;
      continue;
    }
    const Lead* kind =
        std::ranges::find_if(kLeads, [&](const Lead& each) { return each.first <= lead && lead <= each.last; });
    if (kind == std::end(kLeads) || kind->followers >= text.size() - at) return at;
    const uint8_t second = byteAt(at + 1);
    if (second < kind->secondLow || second > kind->secondHigh) return at;
    for (size_t next = at + 2; next <= at + kind->followers; ++next) {
      if ((byteAt(next) & kFollowerMask) != kFollowerBits) return at;
    }
    at += kind->followers + 1u;
  }
  return std::nullopt;
}

}  // namespace ZUN
