#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "effects/vEffectDesc.h"
#include "effects/vQOVALoader.h"
#include "host/vSAXReader.h"
#include "kernel/vRefPtr.h"

class vSAXConstantBufferHandler;
class vSAXDefaultHandler;
class vSAXFxCommonHandler;

/// The XML reader and the caches that a loader's operations share. Each public operation holds the mutex throughout.
class vQOVALoader::Reader {
 public:
  /// Reads, checks and names a description.
  vStatus LoadDesc(const char* path, EFormat format, vEffectDesc& out);
  /// Null when the file has errors, which are logged, as are its warnings with `tellsWarnings`.
  ZUN::vRefPtr<vSAXConstantBufferHandler> ParseConstantBuffer(const char* path, bool tellsWarnings = true);
  /// As `ParseConstantBuffer`, and says so when the file is not valid. Gives the name that the file declares.
  vStatus ValidateConstantBuffer(const char* path, std::string* declaredName = nullptr);
  /// True when the buffer's NAME is its file's name, which no buffer may have; told once for each version of the file.
  bool IsNamedLikeItsFile(const char* path, const vSAXConstantBufferHandler& handler);
  /// False when the file has not changed since the last call for its path, so that its fault has been told.
  bool IsNewFault(const char* path);
  /// Reads a file on its own, without shared declarations or a base effect. The message takes the path.
  vStatus Validate(const char* path, EFormat format, const char* failureFormat, vEffectDesc* out);

 private:
  vStatus _LoadEffect(const char* path, EFormat format, vEffectDesc& out);
  vStatus _LoadCached(const char* path, EFormat format, vEffectDesc& out);
  /// A client's file is refused when its schema cannot be set.
  vStatus _Parse(const char* path, vSAXDefaultHandler& handler, bool needsSchema);
  /// `clientPath` is the file of a client's that is to be read; null for any other.
  vStatus _SetXSDSchema(const char* schemaName, const char* targetNamespace, const char* clientPath);
  /// Checks that the constant buffers and shader sources exist, and reports all that do not.
  vStatus _ValidateEffectDesc(const vEffectDesc& desc, const char* path);

  std::recursive_mutex m_mutex;
  std::map<std::pair<EFormat, std::string>, vEffectDesc> m_cache;  // by the path as the caller wrote it
  vSAXReader m_xmlReader;
  ZUN::vString m_schemaPath;
  std::map<std::string, std::filesystem::file_time_type> m_toldFaults;  // by path, with the file's time then
};
