#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "kernel/vExport.h"
#include "kernel/vStatus.h"

/// A file being written. What is written goes to a neighbouring file, which takes the place of the real one only when
/// ZEKFClose finds it whole; a file that is dropped without ZEKFClose leaves the old one as it was.
class VRENDER_API ZEKFile {
 public:
  ZEKFile() = default;
  ~ZEKFile();
  ZEKFile(const ZEKFile&) = delete;
  ZEKFile& operator=(const ZEKFile&) = delete;

 private:
  friend vStatus ZEKFOpen(std::string_view, const char*, ZEKFile&);
  friend vStatus ZEKFPuts(std::string_view, ZEKFile&);
  friend vStatus ZEKFClose(ZEKFile&);

  void _Discard();

  std::FILE* m_stream = nullptr;
  std::string m_path;
  std::string m_partialPath;  // empty when the stream writes to `m_path` itself
};

/// `mode` is "w" or "wb". The path is mapped as by MUVSysPath.
VRENDER_API vStatus ZEKFOpen(std::string_view path, const char* mode, ZEKFile& file);
VRENDER_API vStatus ZEKFPuts(std::string_view text, ZEKFile& file);
/// Fails if any write did.
VRENDER_API vStatus ZEKFClose(ZEKFile& file);

/// Opens, writes and closes.
VRENDER_API vStatus ZEKWriteFile(std::string_view path, std::string_view contents);
