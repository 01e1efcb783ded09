#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "effects/vConstantBufferDesc.h"
#include "shaders/glsl/vGLSLDeclarationWriter.h"

/// Writes the constant buffers of one stage, each structure that they share once.
class vConstantBlockWriter {
 public:
  explicit vConstantBlockWriter(const vGLSLDeclarationWriter& writer) : m_writer(writer) {}

  /// The buffer's structures, its block, and the define that announces it. The text ends without a line feed.
  std::string WriteConstantBuffer(const vConstantBufferDesc& buffer, uint16_t binding, bool isDeviceAddress);

 private:
  using Parameter = vConstantBufferDesc::Parameter;

  void _WriteStructDeclaration(const vConstantBufferDesc::UserType& structure, const vConstantBufferDesc& buffer,
                               std::string& out);
  void _WriteMembers(const vConstantBufferDesc& buffer, std::string& out) const;
  std::string_view _GetTypeName(const Parameter& member, const vConstantBufferDesc& buffer) const;

  static void _WritePadding(std::string_view block, uint64_t begin, uint64_t end, std::string& out);
  static std::string _FormatArrayElementName(std::string_view type, std::string_view name, uint64_t arraySize);

  const vGLSLDeclarationWriter& m_writer;
  std::set<std::string> m_writtenStructures;  // their whole text
};
