/*
 * Reads shaders from plain files and checks their encoding before the text is used. GetSource
 * turns a name into a path through the resource manager and leaves the rest to ReadFile, which is
 * static so that a caller with a path of its own gets the same checks without a provider.
 */
#include "shaders/sources/vShaderLibraryDisk.h"

#include <utility>

#include "core/vResourceManager.h"
#include "kernel/vLog.h"
#include "kernel/vReadFile.h"

vStatus vShaderLibraryDisk::GetSource(const char* name, std::string& resolvedName, std::string& text) {
  // Emptied first, so that a shader that is not found leaves no earlier text behind.
  text.clear();
  const vResourceManager* resources = vResourceManager::GetInstance();
  if (!resources) return kStatusFail;

  ZUN::vString path;
  // Its callers tell a missing shader, with the effect and the pass that name it.
  if (Failed(resources->FindResourceW("Shader", name, path))) return kStatusFail;
  return ReadFile(std::string(path.View()), resolvedName, text);
}

vStatus vShaderLibraryDisk::ReadFile(const std::string& path, std::string& resolvedName, std::string& text) {
  resolvedName = path;
  std::optional<std::string> contents = ZUN::ReadWholeFile(path.c_str());
  if (!contents) {
    ZUN::LogQova(ZUN::kLogError, "Could not read the shader file %s", path.c_str());
    return kStatusFail;
  }
  // Told here, as the compiler would blame the stage that includes the file, and not the file.
  if (const char* encoding = ZUN::FindWideEncoding(*contents)) {
    ZUN::LogQova(ZUN::kLogError, "%s : the text is %s, where shaders are read as UTF-8; save it as UTF-8", path.c_str(),
                 encoding);
    return kStatusFail;
  }
  if (contents->starts_with(ZUN::kUtf8ByteOrderMark)) {
    contents->erase(0, ZUN::kUtf8ByteOrderMark.size());
    ZUN::LogQova(ZUN::kLogWarning,
                 "%s : the text starts with a UTF-8 byte-order mark, which GLSL does not have; it is read without it "
                 "(save the file as UTF-8 without one to silence this)",
                 path.c_str());
  }
  // Must follow the test for wide encodings: in little-endian UTF-16 the letter `v` is the bytes
  // 76 00, so cutting first would leave next to nothing to recognise.
  EndAtFirstNul(*contents, path);
  text = std::move(*contents);
  return kStatusOk;
}

bool vShaderLibraryDisk::Exists(const char* name) {
  const vResourceManager* resources = vResourceManager::GetInstance();
  ZUN::vString path;
  // Finds the file without opening it, so a file that ReadFile would refuse for its encoding still
  // exists here.
  return resources && Succeeded(resources->FindResourceW("Shader", name, path));
}
