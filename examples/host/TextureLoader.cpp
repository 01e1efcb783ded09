/*
 * Reads a texture file whole, chooses a decoder by its first bytes and creates a texture resource
 * from the decoded result. The file's extension plays no part in the choice. Failures along the
 * way come together as an empty `file`, with a reason in `fault` if there is one, and end in one
 * warning and null.
 */
#include "host/TextureLoader.h"

#include <string_view>
#include <utility>

#include "core/vTextureResource.h"
#include "host/TextureFile.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "kernel/vReadFile.h"

namespace example {
namespace {

// Neither signature holds a NUL, so a plain literal gives the full length: 8 bytes here, 4 for
// DDS.
constexpr std::string_view kPNGSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kDDSSignature = "DDS ";

/// Why a file that starts as neither a PNG nor a DDS file is not read: what it seems to be, by how it starts.
std::string DescribeOtherKind(std::string_view contents) {
  if (contents.empty()) return "the file is empty";
  using namespace std::string_view_literals;  // some starts hold a NUL
  static constexpr std::pair<std::string_view, const char*> kKinds[] = {
      {"\xFF\xD8\xFF"sv, "a JPEG image"},   {"GIF8"sv, "a GIF image"},
      {"BM"sv, "a BMP image"},              {"II*\0"sv, "a TIFF image"},
      {"MM\0*"sv, "a TIFF image"},          {"\0\0\0\x0CjP  "sv, "a JPEG 2000 image"},
      {"#?RADIANCE"sv, "an HDR image"},     {"v/1\x01"sv, "an OpenEXR image"},
      {"\xABKTX"sv, "a KTX texture"}};
  for (const auto& [start, kind] : kKinds) {
    if (contents.starts_with(start)) return ZUN::Format("the file is %s, which is not read: save it as PNG or DDS", kind);
  }
  // RIFF is a container for other formats too, so bytes 8 to 11 decide. The size test keeps substr
  // within the contents.
  if (contents.starts_with("RIFF") && contents.size() >= 12 && contents.substr(8, 4) == "WEBP")
    return "the file is a WebP image, which is not read: save it as PNG or DDS";
  return "the file is neither PNG nor DDS: it does not start as either does";
}

}  // namespace

vResource* TextureLoader::Load(const char* path) const {
  const std::optional<std::string> contents = ZUN::ReadWholeFile(path);
  // Empty contents are not a failure here; they go on to DescribeOtherKind.
  if (!contents) {
    ZUN::LogDefault(ZUN::kLogWarning, "TextureLoader::Load : cannot read %s", path);
    return nullptr;
  }

  // Only a view: `contents` must stay alive while a decoder reads it.
  const std::span bytes(reinterpret_cast<const uint8_t*>(contents->data()), contents->size());
  std::string fault;
  std::optional<TextureFile> file;
  if (contents->starts_with(kDDSSignature))
    file = DecodeDDS(bytes);
  else if (contents->starts_with(kPNGSignature))
    file = DecodePNG(bytes, &fault);
  else
    fault = DescribeOtherKind(*contents);
  if (!file) {
    // DecodeDDS reports no reason, so its failures get this general message.
    if (fault.empty())
      ZUN::LogDefault(ZUN::kLogWarning, "TextureLoader::Load : %s is damaged or in a format that is not supported", path);
    else
      ZUN::LogDefault(ZUN::kLogWarning, "TextureLoader::Load : %s : %s", path, fault.c_str());
    return nullptr;
  }
  return vTextureResource::CreateInstance(file->desc, file->transfer);
}

}  // namespace example
