#pragma once

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

#include "effects/vEffectPass.h"
#include "host/vSAXDefaultHandler.h"
#include "host/vSAXReader.h"
#include "support/Paths.h"
#include "support/TempDir.h"

namespace ZUN {
inline void PrintTo(const vString& text, std::ostream* stream) { *stream << '"' << text.View() << '"'; }
}  // namespace ZUN

namespace test {

/// Without the shipped schema, a handler is on its own against what a file does.
enum class Schema { Shipped, None };

inline std::string Document(const std::string& root, const std::string& content) {
  return "<" + root + " xmlns='urn:qova0'>" + content + "</" + root + ">";
}

/// Whether the handler reads a document with that root and content without an error.
inline bool ReadXml(vSAXDefaultHandler& handler, const std::string& root, const std::string& content,
                    Schema schema = Schema::Shipped) {
  const TempDir folder;
  vSAXReader reader;
  if (schema == Schema::Shipped) {
    const auto path = DataDir() / "schemas" / (handler.GetSchemaName() + std::string(".xsd"));
    EXPECT_EQ(reader.SetXSDSchema(path, handler.GetNamespace()), kStatusOk);
  }
  reader.SetDocumentHandler(&handler);
  return Succeeded(reader.LoadFile(folder.Write("file.xml", Document(root, content)))) && handler.GetErrorCount() == 0;
}

template <class List>
std::vector<std::string> NamesOf(const List& records) {
  std::vector<std::string> names;
  for (const auto& record : records) names.emplace_back(record.name.View());
  return names;
}

/// The pass's defines as "name=value".
inline std::vector<std::string> DefinesOf(const vEffectPass& pass) {
  std::vector<std::string> defines;
  for (const auto& [name, value] : pass.defines)
    defines.push_back(std::string(name.View()) + "=" + std::to_string(value));
  return defines;
}

}  // namespace test
