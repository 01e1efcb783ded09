#include "shaders/sources/vShaderLibraryDisk.h"

#include <utility>

#include "core/vResourceManager.h"
#include "kernel/vLog.h"
#include "kernel/vReadFile.h"

vStatus vShaderLibraryDisk::GetSource(const char* name, std::string& resolvedName, std::string& text) {
  text.clear();
  const vResourceManager* resources = vResourceManager::GetInstance();
  if (!resources) return kStatusFail;

  ZUN::vString path;
  if (Failed(resources->FindResourceW("Shader", name, path))) {
    ZUN::LogQova(ZUN::kLogError, "\n\n<----------- SHADER FILE NOT FOUND : %s----------->\n\n", name ? name : "");
    return kStatusFail;
  }
  return ReadFile(std::string(path.View()), resolvedName, text);
}

vStatus vShaderLibraryDisk::ReadFile(const std::string& path, std::string& resolvedName, std::string& text) {
  resolvedName = path;
  std::optional<std::string> contents = ZUN::ReadWholeFile(path.c_str());
  if (!contents) {
    ZUN::LogQova(ZUN::kLogError, "Could not read the shader file %s", path.c_str());
    return kStatusFail;
  }
  EndAtFirstNul(*contents);
  text = std::move(*contents);
  return kStatusOk;
}

bool vShaderLibraryDisk::Exists(const char* name) {
  const vResourceManager* resources = vResourceManager::GetInstance();
  ZUN::vString path;
  return resources && Succeeded(resources->FindResourceW("Shader", name, path));
}
