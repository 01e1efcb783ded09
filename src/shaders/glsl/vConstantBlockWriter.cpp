#include "shaders/glsl/vConstantBlockWriter.h"

#include <algorithm>
#include <span>
#include <vector>

#include "kernel/vAlign.h"
#include "shaders/Text.h"

using ZUN::AlignUp;

namespace {

using Type = vEffectParameter::Type;

constexpr uint64_t kScalarSize = 4;
constexpr uint64_t kVectorSize = 16;

/// The room that the GLSL compiler gives a member under the std140 rules.
struct Footprint {
  uint64_t size = 0;
  uint64_t alignment = kVectorSize;
};

Footprint GetFootprint(const vConstantBufferDesc::Parameter& member, std::span<const Footprint> structures) {
  const uint64_t count = std::max(member.arraySize, 1u);
  if (vEffectParameter::IsNumeric(member.type)) {
    const vEffectParameter::Layout layout = vEffectParameter::GetLayout(member.type);
    if (count == 1) return {AlignUp<uint64_t>(layout.size, kScalarSize), layout.alignment};
    return {count * layout.arrayStride, std::max<uint64_t>(layout.alignment, kVectorSize)};
  }
  const auto index = static_cast<size_t>(member.userType);
  if (member.type != Type::Struct || index >= structures.size()) return {};
  return {count * structures[index].size, structures[index].alignment};
}

std::vector<Footprint> GetStructureFootprints(const vConstantBufferDesc& buffer) {
  std::vector<Footprint> structures;
  for (const vConstantBufferDesc::UserType& structure : buffer.userTypes) {
    Footprint whole;
    for (const vConstantBufferDesc::Parameter& member : structure.members) {
      const Footprint footprint = GetFootprint(member, structures);
      whole.size = AlignUp(whole.size, footprint.alignment) + footprint.size;
      whole.alignment = std::max(whole.alignment, footprint.alignment);
    }
    whole.size = AlignUp(whole.size, whole.alignment);
    structures.push_back(whole);
  }
  return structures;
}

}  // namespace

std::string vConstantBlockWriter::WriteConstantBuffer(const vConstantBufferDesc& buffer, uint16_t binding,
                                                      bool isDeviceAddress) {
  std::string text;
  for (const vConstantBufferDesc::UserType& structure : buffer.userTypes) {
    _WriteStructDeclaration(structure, buffer, text);
  }
  const vGLSLBindingDesc desc{.bindPoint = vDescriptorSet::EBindPoint::ConstantBuffer,
                              .binding = binding,
                              .isBufferReference = isDeviceAddress};
  AppendText(text, m_writer.BeginConstantBuffer(desc), buffer.name, "\n{\n");
  _WriteMembers(buffer, text);
  m_writer.EndConstantBuffer(desc, buffer.name, buffer.blockName, text);
  AppendText(text, "#define Use_sb_", buffer.name);
  return text;
}

void vConstantBlockWriter::_WriteStructDeclaration(const vConstantBufferDesc::UserType& structure,
                                                   const vConstantBufferDesc& buffer, std::string& out) {
  std::string text = JoinText("\nstruct ", structure.name, "\n{\n");
  for (const Parameter& member : structure.members) {
    text += _FormatArrayElementName(_GetTypeName(member, buffer), member.name, member.arraySize);
  }
  text += "};\n";
  if (m_writtenStructures.insert(text).second) out += text;
}

void vConstantBlockWriter::_WriteMembers(const vConstantBufferDesc& buffer, std::string& out) const {
  std::vector<const Parameter*> members;
  for (const Parameter& member : buffer.parameters) members.push_back(&member);
  std::ranges::stable_sort(members, {}, &Parameter::offset);

  // A member whose semantic is not registered is missing here, yet keeps its bytes in the data.
  const std::vector<Footprint> structures = GetStructureFootprints(buffer);
  uint64_t end = 0;
  for (const Parameter* member : members) {
    const Footprint footprint = GetFootprint(*member, structures);
    if (AlignUp(end, footprint.alignment) < member->offset) {
      _WritePadding(buffer.name, end, member->offset, out);
      end = member->offset;
    }
    out += _FormatArrayElementName(_GetTypeName(*member, buffer), member->name, member->arraySize);
    end = AlignUp(end, footprint.alignment) + footprint.size;
  }
  // GLSL has no empty blocks.
  if (members.empty()) _WritePadding(buffer.name, 0, buffer.defaultData.Size(), out);
}

std::string_view vConstantBlockWriter::_GetTypeName(const Parameter& member, const vConstantBufferDesc& buffer) const {
  if (member.type != Type::Struct) return OrEmpty(m_writer.GetParameterTypeName(member.type));
  const auto index = static_cast<uint32_t>(member.userType);
  return index < buffer.userTypes.Count() ? buffer.userTypes[index].name.View() : std::string_view();
}

void vConstantBlockWriter::_WritePadding(std::string_view block, uint64_t begin, uint64_t end, std::string& out) {
  while (begin + kScalarSize <= end) {
    // The members of a block without an instance name are global, so the block's name keeps these apart.
    const std::string name = JoinText("sbPadding", std::to_string(begin), block);
    const uint64_t vectors = begin % kVectorSize == 0 ? (end - begin) / kVectorSize : 0;
    out += _FormatArrayElementName(vectors ? "vec4" : "float", name, vectors);
    begin += vectors ? vectors * kVectorSize : kScalarSize;
  }
}

std::string vConstantBlockWriter::_FormatArrayElementName(std::string_view type, std::string_view name,
                                                          uint64_t arraySize) {
  if (arraySize <= 1) return JoinText(type, " ", name, ";\n");
  return JoinText(type, " ", name, "[", std::to_string(arraySize), "];\n");
}
