/*
 * Writes the GLSL declaration of a constant buffer: its structures, then the block, then a define
 * that carries its name. m_writer supplies the opening and closing of the block, which differ
 * between GLSL levels. Members are written in offset order, with padding wherever GLSL would place
 * one earlier than the buffer's description does. m_writtenStructures persists between calls, so
 * buffers that share a structure declare it once.
 */
#include "shaders/glsl/vConstantBlockWriter.h"

#include <algorithm>
#include <vector>

#include "effects/BlockFootprint.h"
#include "kernel/vAlign.h"
#include "shaders/Text.h"

using ZUN::AlignUp;

namespace {

using Type = vEffectParameter::Type;

using Footprint = BlockFootprint;
constexpr uint64_t kScalarSize = BlockFootprint::kScalarSize;
constexpr uint64_t kVectorSize = BlockFootprint::kVectorSize;

}  // namespace

std::string vConstantBlockWriter::WriteConstantBuffer(const vConstantBufferDesc& buffer, uint16_t binding,
                                                      bool isDeviceAddress) {
  std::string text;
  // GLSL needs a type declared before its use, so the structures precede the block.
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
  // Compares whole declarations, not names, so only an identical text is left out.
  if (m_writtenStructures.insert(text).second) out += text;
}

void vConstantBlockWriter::_WriteMembers(const vConstantBufferDesc& buffer, std::string& out) const {
  std::vector<const Parameter*> members;
  for (const Parameter& member : buffer.parameters) members.push_back(&member);
  // The search for gaps below walks the offsets upwards. Members with equal offsets keep their
  // declared order.
  std::ranges::stable_sort(members, {}, &Parameter::offset);

  // A member whose semantic is not registered is missing here, yet keeps its bytes in the data.
  const std::vector<Footprint> structures = Footprint::OfStructures(buffer);
  uint64_t end = 0;
  for (const Parameter* member : members) {
    const Footprint footprint = Footprint::Of(*member, structures);
    // The aligned end is where GLSL puts the member unaided, so only a larger offset needs
    // padding. After a float at 0, a vec4 at 16 needs none, while a vec4 at 32 needs bytes 4 to 32
    // filled.
    if (AlignUp(end, footprint.alignment) < member->offset) {
      _WritePadding(buffer.name, end, member->offset, out);
      end = member->offset;
    }
    out += _FormatArrayElementName(_GetTypeName(*member, buffer), member->name, member->arraySize);
    // Follows GLSL's own placement, so that the next gap is measured against the block as written.
    end = AlignUp(end, footprint.alignment) + footprint.size;
  }
  // GLSL has no empty blocks.
  if (members.empty()) _WritePadding(buffer.name, 0, buffer.defaultData.Size(), out);
}

std::string_view vConstantBlockWriter::_GetTypeName(const Parameter& member, const vConstantBufferDesc& buffer) const {
  if (member.type != Type::Struct) return OrEmpty(m_writer.GetParameterTypeName(member.type));
  // A negative userType becomes a large index here, so the one comparison rejects it too and the
  // name is empty.
  const auto index = static_cast<uint32_t>(member.userType);
  return index < buffer.userTypes.Count() ? buffer.userTypes[index].name.View() : std::string_view();
}

void vConstantBlockWriter::_WritePadding(std::string_view block, uint64_t begin, uint64_t end, std::string& out) {
  while (begin + kScalarSize <= end) {
    // The members of a block without an instance name are global, so the block's name keeps these apart.
    const std::string name = JoinText("sbPadding", std::to_string(begin), block);
    // Single floats lead up to a vector boundary, and from there one vec4 or an array of them
    // covers the rest. Bytes 4 to 32 become floats at 4, 8 and 12 and a vec4 at 16.
    const uint64_t vectors = begin % kVectorSize == 0 ? (end - begin) / kVectorSize : 0;
    out += _FormatArrayElementName(vectors ? "vec4" : "float", name, vectors);
    begin += vectors ? vectors * kVectorSize : kScalarSize;
  }
}

std::string vConstantBlockWriter::_FormatArrayElementName(std::string_view type, std::string_view name,
                                                          uint64_t arraySize) {
  // Sizes 0 and 1 both mean a plain member, which is also how a padding float, with its count of
  // 0, gets no brackets.
  if (arraySize <= 1) return JoinText(type, " ", name, ";\n");
  return JoinText(type, " ", name, "[", std::to_string(arraySize), "];\n");
}
