/*
 * Turns the reader's events into calls of _OnStartElement and _OnEndElement. A stack of open
 * elements gathers their text, which reaches the value buffer when an element ends, just before
 * the end hook runs. A refused element is left off the stack, and everything inside it is counted
 * but otherwise ignored. Problems from the reader, the hooks and the limits all pass through
 * _Report, which counts errors and ends the reading when there are too many.
 */
#include "host/vSAXDefaultHandler.h"

#include <utility>

vSAXDefaultHandler::vSAXDefaultHandler(std::unique_ptr<vSAXDefaultBuffer> valueBuffer)
    : m_valueBuffer(std::move(valueBuffer)) {}

void vSAXDefaultHandler::StartDocument(std::string_view path) {
  m_path = path;
  m_openElements.clear();
  m_skippedDepth = 0;
  m_hasStopped = false;
}

void vSAXDefaultHandler::StartElement(std::string_view name, ZEKSAXAttributes attributes, uint32_t line) {
  m_line = line;
  // Refused elements count too: the reader's own work for an element grows with its depth.
  if (m_openElements.size() + m_skippedDepth >= kMaxDepth) {
    _Stop("elements are nested more than " + std::to_string(kMaxDepth) + " deep");
  } else if (m_skippedDepth > 0) {
    ++m_skippedDepth;
  } else if (const uint32_t errorCount = m_errorCount; Failed(_OnStartElement(name, _GetInnermostName(), attributes))) {
    if (m_errorCount == errorCount) _ReportRefusal(name, line);
    // Starts the skip. With a child inside, the depth goes 1, 2, 1, 0, and normal handling resumes
    // after the refused element's end.
    m_skippedDepth = 1;
  } else {
    m_openElements.push_back({.name = std::string(name), .line = line});
  }
}

void vSAXDefaultHandler::Characters(std::string_view text) {
  if (m_skippedDepth != 0 || m_openElements.empty()) return;
  OpenElement& open = m_openElements.back();
  if (open.text.size() + text.size() > kMaxTextBytes) {
    _Stop("the text of " + open.name.substr(0, kMaxDepth) + " has more than the " + std::to_string(kMaxTextBytes) +
          " bytes that the text of an element may have");
    return;
  }
  open.text += text;
}

void vSAXDefaultHandler::EndElement(std::string_view name) {
  if (m_skippedDepth > 0) {
    --m_skippedDepth;
    return;
  }
  // Must come before the pop, which destroys the text. After the pop, the innermost name is that
  // of the parent, as the hook expects.
  m_valueBuffer->SetText(m_openElements.back().text, m_openElements.back().line);
  m_openElements.pop_back();
  const bool isRoot = m_openElements.empty();
  const uint32_t errorCount = m_errorCount;
  // A failure at the root's end gets no general message.
  if (Failed(_OnEndElement(name, _GetInnermostName())) && !isRoot && m_errorCount == errorCount) {
    _ReportRefusal(name, m_valueBuffer->GetLine());
  }
}

void vSAXDefaultHandler::Warning(const ZEKSAXProblem& problem) { _Report(problem, LogType::Warning); }
void vSAXDefaultHandler::Error(const ZEKSAXProblem& problem) { _Report(problem, LogType::Error); }
void vSAXDefaultHandler::FatalError(const ZEKSAXProblem& problem) { _Report(problem, LogType::Error); }

void vSAXDefaultHandler::Log(const std::string& message, LogType type, bool namesLine) {
  _Report({m_path, namesLine ? m_valueBuffer->GetLine() : 0, message}, type);
}

void vSAXDefaultHandler::_Stop(const std::string& message) {
  // Reported before the flag is set, since _Report is silent once it is.
  _Report({m_path, m_line, message}, LogType::Error);
  m_hasStopped = true;
}

// The view refers to the stack's own string and holds while that element stays open; it is empty
// outside the root.
std::string_view vSAXDefaultHandler::_GetInnermostName() const {
  return m_openElements.empty() ? std::string_view() : m_openElements.back().name;
}

void vSAXDefaultHandler::_Report(const ZEKSAXProblem& problem, LogType type) {
  if (m_hasStopped) return;
  if (type == LogType::Error) ++m_errorCount;
  std::string text = problem.path;
  // Gives, for example, "a.xml:12: error: " and then the message.
  if (problem.line != 0) text += ":" + std::to_string(problem.line);
  text += (type == LogType::Error ? ": error: " : ": warning: ") + problem.message;
  m_valueBuffer->LogMessage(text.c_str());
  if (m_errorCount == kMaxErrors) {
    m_valueBuffer->LogMessage((problem.path + ": error: after " + std::to_string(kMaxErrors) +
                               " errors, the rest of the file is not read")
                                  .c_str());
    m_hasStopped = true;
  }
}

void vSAXDefaultHandler::_ReportRefusal(std::string_view name, uint32_t line) {
  _Report({m_path, line, "element '" + std::string(name) + "' is misplaced or has a bad value"}, LogType::Error);
}
