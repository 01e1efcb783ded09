#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/ZEKBaseUnknown.h"
#include "kernel/vExport.h"
#include "kernel/vStatus.h"

/// Reads XML files into a handler, validating them once a schema is set. One thread at a time.
///
/// A document reaches nothing outside itself: a DOCTYPE is an error, so there are no entities to fetch or expand, and
/// its schema-location hints are ignored. A schema may include the files beside it.
class VRENDER_API vSAXReader {
 public:
  vSAXReader();
  ~vSAXReader();

  /// Makes the XSD file the schema of the documents to come; fails, changing nothing, when there is no such file.
  /// Schemas stay compiled until `ClearSchemaCache`, so switching between them is cheap; a reader that is destroyed
  /// leaves its compiled schemas to the next reader of the process that sets them.
  vStatus SetXSDSchema(const std::string& path, const std::string& targetNamespace);
  /// Drops the compiled schemas, those that readers left included. The one that is set stays set, and is compiled
  /// again when next needed.
  void ClearSchemaCache();

  /// Compiles the XSD file's schema for the next reader of the process that sets it, as a reader that is destroyed
  /// leaves it: for a host's thread of its own while the host does other work. Nothing is told; a schema with anything
  /// to tell is left to that reader, which compiles it again and tells it. Any thread.
  static void CompileAhead(const std::string& path, const std::string& targetNamespace) noexcept;

  /// Holds a reference to the handler until the next call. It must implement `ZEKISAXContentHandler` and
  /// `ZEKISAXErrorHandler`. Null releases the current one.
  vStatus SetDocumentHandler(ZEKBaseUnknown* handler);

  /// Fails when the file or its schema cannot be read, or it is not well formed, or it breaks the schema, or the file
  /// has more than `maxBytes`, which is found before a byte of it is read. The handler is told why.
  vStatus LoadFile(const std::string& path, uint64_t maxBytes = UINT64_MAX);

 private:
  struct State;

  std::unique_ptr<State> m_state;
};
