#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/UniformDesc.h"
#include "effects/vConstantBufferDesc.h"
#include "host/vSAXDefaultHandler.h"

class vConstantBuffer;

/// Reads one constant-buffer file.
class vSAXConstantBufferHandler final : public vSAXDefaultHandler {
 public:
  /// Without `tellsWarnings`, only errors are logged: for a reading whose file is read again to be used.
  explicit vSAXConstantBufferHandler(bool tellsWarnings = true);

  const char* GetSchemaName() const override { return "ConstantBuffer"; }
  const char* GetNamespace() const override;

  /// Names the buffer after its file. That name and the declared one both become GLSL identifiers, so they must differ.
  vStatus SetFileName(const char* fileName);
  /// Whether the name declared in the file is `fileName`, which `SetFileName` refuses.
  bool IsDeclaredName(std::string_view fileName) const;
  /// The name declared in the file: the GLSL instance name, which a program's blocks may not share.
  std::string_view GetDeclaredName() const;
  vConstantBuffer* CreateConstantBuffer() const;

 private:
  enum class Element;

  vStatus _OnStartElement(std::string_view name, std::string_view enclosing, ZEKSAXAttributes attributes) override;
  vStatus _OnEndElement(std::string_view name, std::string_view enclosing) override;

  static Element _GetElement(std::string_view name);
  bool _CheckName(std::string_view element);
  void _ReadName(Element enclosing);
  void _ReadDefaultValue();
  void _Warn(const std::string& message);
  void _CheckDefaultRange();
  void _CheckSemantic();
  void _CheckUniform();
  bool _AddUniform();
  bool _AddMember();
  bool _CheckStructSize(const vConstantBufferDesc::UserType& structure);
  bool _CheckStructUniformSize();
  bool _CheckBlockSize();
  void _TellRepeatedUniforms();

  vConstantBufferDesc m_desc;
  UniformDesc m_uniform;
  std::vector<std::byte> m_defaultValue;  // of m_uniform, as the type that was known when it was read
  uint32_t m_defaultValueCount = 0;       // how many values the file gave
  const bool m_tellsWarnings;
  vConstantBufferDesc::UserType* m_currentStruct = nullptr;

  /// A uniform's name given again, told once, after the block.
  struct Repeat {
    uint32_t count = 0;  ///< of declarations after the first
    uint32_t line = 0;   ///< of the first of them
  };
  std::unordered_map<std::string, Repeat> m_uniformNames;
  std::vector<std::string> m_repeatedNames;  // in the order of their first repeat
};
