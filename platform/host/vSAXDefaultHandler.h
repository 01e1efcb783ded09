#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/ZEKBaseUnknown.h"
#include "host/ZEKISAXContentHandler.h"
#include "host/ZEKISAXErrorHandler.h"
#include "host/vSAXDefaultBuffer.h"
#include "kernel/vExport.h"
#include "kernel/vStatus.h"

/// Base of the handlers that read one document element by element.
///
/// A subclass accepts or refuses each element's start and end. Refusals and the reader's errors are counted, and logged
/// with their file and line through the value buffer; a refusal that the subclass explains with an error of its own is
/// not logged again. Nothing inside an element whose start was refused is passed on, nor is its end. The answer to the
/// end of the root element is ignored.
class VRENDER_API vSAXDefaultHandler : public ZEKBaseUnknown, public ZEKISAXContentHandler, public ZEKISAXErrorHandler {
 public:
  enum class LogType { Error = 0, Warning = 1 };

  /// The name of the "Schema" resource that describes the documents, and the namespace of their elements.
  virtual const char* GetSchemaName() const = 0;
  virtual const char* GetNamespace() const = 0;

  /// No document of ours nests this deep; an element below it ends the reading.
  static constexpr size_t kMaxDepth = 64;

  /// No element's text in our documents comes near it; validating a longer one costs the reader dozens of times its
  /// size. A text past it ends the reading.
  static constexpr size_t kMaxTextBytes = 1 << 20;

  /// A document with this many errors is not read further: each more would only cost the host its time and memory.
  static constexpr uint32_t kMaxErrors = 100;

  /// The document is good only if this is 0 after reading.
  uint32_t GetErrorCount() const { return m_errorCount; }

  void StartDocument(std::string_view path) override;
  void StartElement(std::string_view name, ZEKSAXAttributes attributes, uint32_t line) override;
  void Characters(std::string_view text) override;
  void EndElement(std::string_view name) override;
  bool HasStopped() const override { return m_hasStopped; }

  void Warning(const ZEKSAXProblem& problem) override;
  void Error(const ZEKSAXProblem& problem) override;
  void FatalError(const ZEKSAXProblem& problem) override;

 protected:
  explicit vSAXDefaultHandler(std::unique_ptr<vSAXDefaultBuffer> valueBuffer);

  /// `enclosing` is empty for the root.
  virtual vStatus _OnStartElement(std::string_view name, std::string_view enclosing, ZEKSAXAttributes attributes) = 0;
  virtual vStatus _OnEndElement(std::string_view name, std::string_view enclosing) = 0;

  /// During `_OnEndElement`, the element's own text, without that of its children.
  const vSAXDefaultBuffer& _GetValue() const { return *m_valueBuffer; }
  /// Logs a message about the element that last ended, or about the whole file. An error makes the document fail.
  void Log(const std::string& message, LogType type, bool namesLine = true);
  /// Logs the error, with the line of the element that starts or ends, and stops reading: nothing more is passed on
  /// or told. For a limit that the file passes, whose every later element would be an error of its own.
  void _Stop(const std::string& message);

 private:
  struct OpenElement {
    std::string name;
    std::string text;
    uint32_t line = 0;
  };

  std::string_view _GetInnermostName() const;
  void _Report(const ZEKSAXProblem& problem, LogType type);
  void _ReportRefusal(std::string_view name, uint32_t line);

  std::unique_ptr<vSAXDefaultBuffer> m_valueBuffer;
  std::string m_path;
  std::vector<OpenElement> m_openElements;
  uint32_t m_skippedDepth = 0;  // how deep the reader is inside a refused element
  uint32_t m_errorCount = 0;
  uint32_t m_line = 0;  // of the element that last started
  bool m_hasStopped = false;
};
