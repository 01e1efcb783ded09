#include "host/TextureLoader.h"

#include "core/vTextureResource.h"
#include "host/TextureFile.h"
#include "kernel/vLog.h"
#include "kernel/vReadFile.h"

namespace example {

vResource* TextureLoader::Load(const char* path) const {
  const std::optional<std::string> contents = ZUN::ReadWholeFile(path);
  if (!contents) {
    ZUN::LogDefault(ZUN::kLogWarning, "TextureLoader::Load : cannot read %s", path);
    return nullptr;
  }

  const std::span bytes(reinterpret_cast<const uint8_t*>(contents->data()), contents->size());
  std::string fault;
  const std::optional<TextureFile> file =
      contents->starts_with("DDS ") ? DecodeDDS(bytes) : DecodePNG(bytes, &fault);
  if (!file) {
    if (fault.empty())
      ZUN::LogDefault(ZUN::kLogWarning, "TextureLoader::Load : %s is damaged or in a format that is not supported", path);
    else
      ZUN::LogDefault(ZUN::kLogWarning, "TextureLoader::Load : %s : %s", path, fault.c_str());
    return nullptr;
  }
  return vTextureResource::CreateInstance(file->desc, file->transfer);
}

}  // namespace example
