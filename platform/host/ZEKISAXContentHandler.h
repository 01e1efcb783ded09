#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kernel/vExport.h"

struct ZEKSAXAttribute {
  std::string name;
  std::string value;
};
using ZEKSAXAttributes = std::span<const ZEKSAXAttribute>;

/// Receives a document's content in document order. Texts are UTF-8, and names carry no namespace prefix.
class VRENDER_API ZEKISAXContentHandler {
 public:
  virtual void StartDocument(std::string_view path) = 0;
  virtual void StartElement(std::string_view name, ZEKSAXAttributes attributes, uint32_t line) = 0;
  /// One element's text may arrive in several pieces.
  virtual void Characters(std::string_view text) = 0;
  virtual void EndElement(std::string_view name) = 0;
  /// True once the handler has seen enough: the reader then stops at once, and tells nothing more.
  virtual bool HasStopped() const { return false; }

 protected:
  ~ZEKISAXContentHandler() = default;
};
