/*
 * Builds the description of a constant buffer: its default bytes, the semantics that refresh parts
 * of it and the list of its parameters. The Append methods compute a place after the bytes present
 * so far and pass it to the Add methods, which also accept explicit offsets, check them, grow the
 * data and record the parameter. The size of the default data is thus the layout cursor, and the
 * order of appends decides the offsets. Struct types must be in the user type list before a
 * parameter refers to them.
 */
#include "effects/vConstantBufferDesc.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "effects/BlockAlignment.h"

namespace {

using Type = vEffectParameter::Type;

// The user type is an index into the description's list and counts only when the type is Struct.
struct Placement {
  Type type = Type::Int;
  uint32_t offset = 0;
  uint32_t size = 0;
  int32_t userType = vConstantBufferDesc::kNoUserType;
};

// Testing the size alone first keeps the 64-bit sum from wrapping round to a small number when an
// array is huge.
bool Fits(uint64_t offset, uint64_t size) {
  return size <= vConstantBufferDesc::kMaxSize && offset + size <= vConstantBufferDesc::kMaxSize;
}

std::optional<Placement> PlaceAtEnd(const vConstantBufferDesc& desc, Type type, uint32_t alignment, uint64_t size,
                                    int32_t userType) {
  // With 20 bytes present and an alignment of 16, the value starts at 32. The gap is zeroed when
  // the data grows.
  const uint64_t offset = AlignInBlock(desc.defaultData.Size(), alignment);
  // Checked before the casts below, which would otherwise cut a large value down to 32 bits.
  if (!Fits(offset, size)) return std::nullopt;
  return Placement{type, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), userType};
}

std::optional<Placement> PlaceNumeric(const vConstantBufferDesc& desc, const UniformDesc& uniform) {
  if (!vEffectParameter::IsNumeric(uniform.type)) return std::nullopt;
  const vEffectParameter::Layout layout = vEffectParameter::GetLayout(uniform.type);
  // Counts of 0 and 1 both mean a single value with its natural alignment and size. A real array
  // starts on a block boundary and spends a full stride on each element, so 3 elements with a
  // stride of 16 take 48 bytes.
  const bool isArray = uniform.arraySize > 1;
  return PlaceAtEnd(desc, uniform.type, isArray ? std::max(layout.alignment, kBlockAlignment) : layout.alignment,
                    isArray ? uint64_t{uniform.arraySize} * layout.arrayStride : layout.size,
                    vConstantBufferDesc::kNoUserType);
}

std::optional<Placement> PlaceStruct(const vConstantBufferDesc& desc, const UniformDesc& uniform) {
  const int32_t index = desc.FindUserType(uniform.userTypeName.GetString());
  if (index == vConstantBufferDesc::kNoUserType) return std::nullopt;
  const vConstantBufferDesc::UserType& type = desc.userTypes[index];
  // Starts at the block alignment and rises to that of the strictest member.
  uint32_t alignment = kBlockAlignment;
  for (const auto& member : type.members) {
    alignment = std::max(alignment, vEffectParameter::GetLayout(member.type).alignment);
  }
  // Each element is padded to the alignment, including the last: a 20-byte type aligned to 16
  // takes 32 bytes, and an array of 3 takes 96. A count of 0 is treated as one element.
  const uint64_t size = AlignInBlock(type.size, alignment) * std::max(uniform.arraySize, 1u);
  return PlaceAtEnd(desc, Type::Struct, alignment, size, index);
}

bool AddAuto(vConstantBufferDesc& desc, const UniformDesc& uniform, const std::optional<Placement>& place) {
  return place &&
         desc.AddAutoParameter(place->type, place->offset, place->size, uniform.semantic.GetString(),
                               uniform.name.GetString(), uniform.arraySize, place->userType, uniform.secondaryType);
}

bool AddUser(vConstantBufferDesc& desc, const UniformDesc& uniform, const std::optional<Placement>& place,
             const void* value) {
  return place && desc.AddUserParameter(uniform.name.GetString(), place->type, place->offset, place->size, value,
                                        uniform.arraySize, place->userType, uniform.uiRange, uniform.secondaryType);
}

// Guards the Add methods, whose callers may pass offsets that did not come from the placement
// functions. The unsigned cast turns a negative type index into a huge one, so one comparison
// rejects both ends.
bool CanHold(const vConstantBufferDesc& desc, const Placement& place) {
  const bool isKnown = place.type == Type::Struct ? static_cast<uint32_t>(place.userType) < desc.userTypes.Count()
                                                  : vEffectParameter::IsNumeric(place.type);
  return isKnown && Fits(place.offset, place.size);
}

// Never shrinks, so a parameter placed inside the existing bytes leaves the size as it is.
bool GrowTo(vBlob& data, uint32_t size) { return size <= data.Size() || data.AppendZeroed(size - data.Size()); }

/// Does nothing for a name that is not registered.
bool AddSemantic(vConstantBufferDesc& desc, const char* name, vConstantBufferDesc::AutoSemantic entry) {
  if (Failed(vSemanticManager::GetSemantic(name, entry.semantic, entry.frequency))) return false;
  // Collects the frequencies of all the buffer's semantics as bits.
  desc.updateFrequency |= static_cast<uint16_t>(entry.frequency);
  return desc.autoSemantics.Append(entry);
}

}  // namespace

bool vConstantBufferDesc::AddAutoParameter(Type type, uint32_t offset, uint32_t size, const char* semantic,
                                           const char* parameterName, uint32_t arraySize, int32_t userType,
                                           SecondaryType secondaryType) {
  if (!CanHold(*this, {type, offset, size, userType})) return false;
  // The entry keeps its offset in 16 bits, where 65536 would turn into 0.
  if (offset > std::numeric_limits<decltype(AutoSemantic::offset)>::max()) return false;
  // Grows before the semantic is looked up, so an unregistered one still occupies its bytes and
  // later appends keep their offsets.
  if (!GrowTo(defaultData, offset + size)) return false;

  const AutoSemantic entry{.offset = static_cast<uint16_t>(offset), .secondaryType = secondaryType, .size = size};
  // The unregistered parameter is not listed, yet the call succeeds.
  if (!AddSemantic(*this, semantic, entry)) return true;
  return parameters.Append(
      {parameterName, type, arraySize, offset, type == Type::Struct ? userType : kNoUserType, {}, secondaryType});
}

// Covers the buffer without reserving bytes or listing a parameter. When vConstantBuffer is built,
// it enlarges the block to the value's size and replaces an entry size of zero with the bytes left
// after the offset.
void vConstantBufferDesc::AddFullSemantinc(const char* semantic) { AddSemantic(*this, semantic, {}); }

bool vConstantBufferDesc::AddUserParameter(const char* parameterName, Type type, uint32_t offset, uint32_t size,
                                           const void* value, uint32_t arraySize, int32_t userType,
                                           const ZUN::vTVec3<float>& uiRange, SecondaryType secondaryType) {
  if (!CanHold(*this, {type, offset, size, userType})) return false;
  const ZUN::vString key(parameterName);
  // The first declaration of a name wins. Leaving before the data grows means that a repeat takes
  // no space.
  if (userParameters.Contains(key)) return true;
  if (!GrowTo(defaultData, offset + size)) return false;

  // Taken after growing, which may move the storage.
  uint8_t* const bytes = defaultData.Data() + offset;
  if (value) {
    // The value must supply the whole size, which for an array includes the padding in each
    // stride.
    std::copy_n(static_cast<const uint8_t*>(value), size, bytes);
  } else {
    // Needed even though growth adds zeros, because the range may overlap bytes written earlier.
    std::fill_n(bytes, size, 0);
  }
  userParameters.Insert(key, {type, offset, secondaryType, arraySize});
  return parameters.Append(
      {key, type, arraySize, offset, type == Type::Struct ? userType : kNoUserType, uiRange, secondaryType});
}

bool vConstantBufferDesc::AppendAutoParameter(const UniformDesc& uniform) {
  return AddAuto(*this, uniform, PlaceNumeric(*this, uniform));
}

bool vConstantBufferDesc::AppendAutoStructParameter(const UniformDesc& uniform) {
  return AddAuto(*this, uniform, PlaceStruct(*this, uniform));
}

bool vConstantBufferDesc::AppendUserParameter(const UniformDesc& uniform) {
  return AddUser(*this, uniform, PlaceNumeric(*this, uniform), uniform.value);
}

// Structs get no initial value from the uniform and start as zeros.
bool vConstantBufferDesc::AppendUserStructParameter(const UniformDesc& uniform) {
  return AddUser(*this, uniform, PlaceStruct(*this, uniform), nullptr);
}

int32_t vConstantBufferDesc::FindUserType(const char* typeName) const {
  for (uint32_t i = 0; i < userTypes.Count(); ++i) {
    if (userTypes[i].name == typeName) return static_cast<int32_t>(i);
  }
  return kNoUserType;
}
