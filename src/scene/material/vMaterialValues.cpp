/*
 * Stores and reads a material's numeric parameters as bytes in copies of the effect's constant
 * buffers. With gamma correction available there are two copies: `authored` keeps values as they
 * were given, and `converted` holds single colours decoded to linear space. The typed setters and
 * getters pass a type tag to _SetParameter(), _SetParameterArray() or _GetParameter(), which find
 * the place through _FindParameter() and check its bounds. _LoadDefaults() has to fill the copies
 * first, since a lookup fails while they are empty. _ApplyValue() then brings values over from an
 * earlier set of parameters.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "core/vColorServices.h"
#include "effects/vEffect.h"
#include "graphics/vRenderEngineConfig.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "scene/material/MaterialNames.h"
#include "scene/vMaterial.h"

namespace {

using Type = vEffectParameter::Type;
using Entry = vEffect::ParameterEntry;

// Values and arrays of them are copied as bytes.
static_assert(sizeof(ZUN::vTVec2<float>) == vEffectParameter::GetSize(Type::Float2));
static_assert(sizeof(ZUN::vTVec3<float>) == vEffectParameter::GetSize(Type::Float3));
static_assert(sizeof(ZUN::vTVec4<float>) == vEffectParameter::GetSize(Type::Float4));
static_assert(sizeof(ZUN::vTMatrix44<float>) == vEffectParameter::GetSize(Type::Float4x4));
static_assert(sizeof(ZUN::vTMatrix44<double>) == vEffectParameter::GetSize(Type::Double4x4));

/// How many leading floats of a colour of that type are decoded.
constexpr uint32_t DecodedComponents(Type type) {
  // Float2 and Float4 keep their last component as it is: of a Float4 colour, three floats are
  // decoded and the fourth is left alone. Zero means that the type is not decoded, even if it is
  // tagged as a colour.
  switch (type) {
    case Type::Float:
    case Type::Float2: return 1;
    case Type::Float3:
    case Type::Float4: return 3;
    default: return 0;
  }
}

bool IsColor(const Entry& entry) { return entry.info.secondaryType == vEffectParameter::SecondaryType::Color; }

// The smaller size guards both sides when types differ. A Float4 given to a Float3 parameter
// copies min(16, 12) = 12 bytes, so the neighbour in the buffer stays whole; the other way round,
// nothing is read past the caller's value.
uint32_t CommonSize(Type type, const Entry& entry) {
  return std::min(vEffectParameter::GetSize(type), vEffectParameter::GetSize(entry.info.type));
}

// Distance between array elements in the constant buffer, which may exceed the size of an element.
uint32_t StrideOf(const Entry& entry) { return vEffectParameter::GetLayout(entry.info.type).arrayStride; }

// Callers use this after copying, so a mismatch reports kStatusFail although the common bytes have
// been moved.
vStatus CheckType(Type type, const Entry& entry) { return type == entry.info.type ? kStatusOk : kStatusFail; }

// The sum is done in 64 bits, so a large count cannot wrap round and pass. A parameter at offset
// 48 that needs 16 bytes fits a blob of 64 or more. An empty copy holds nothing.
bool Holds(const vArray<vBlob>& copy, const Entry& entry, uint64_t bytes) {
  return entry.constantBuffer < copy.Count() && entry.info.offset + bytes <= copy[entry.constantBuffer].Size();
}

// Does no checking: call Holds() or _FindParameter() for the same place first. The pointer is
// const when the copy is.
template <class Copy>
auto* BytesOf(Copy& copy, const Entry& entry) {
  return copy[entry.constantBuffer].Data() + entry.info.offset;
}

/// Decodes in place the colour that was written as `size` bytes of a value of that type.
void DecodeColor(uint8_t* bytes, uint32_t size, Type type) {
  // Limited by the bytes really written: a Float3 given to a Float2 parameter writes 8 bytes, so 2
  // floats are decoded rather than 3, and the next parameter is not touched.
  const uint32_t count = std::min<uint32_t>(DecodedComponents(type), size / sizeof(float));
  for (uint32_t index = 0; index < count; ++index) {
    float component = 0.0f;
    std::memcpy(&component, bytes + index * sizeof component, sizeof component);
    vColorServices::ConvertGammaToLinearSpace(component);
    std::memcpy(bytes + index * sizeof component, &component, sizeof component);
  }
}

// Copies `size` bytes per element and leaves the padding between target elements alone. The size_t
// index keeps the offset products from being computed in 32 bits.
void CopyElements(uint8_t* to, uint32_t toStride, const uint8_t* from, uint32_t fromStride, uint32_t size,
                  uint32_t count) {
  for (size_t index = 0; index < count; ++index) std::memcpy(to + index * toStride, from + index * fromStride, size);
}

}  // namespace

// Without a config manager the answer is no, and the code then works with `converted` alone.
bool vMaterial::_IsGammaCorrectionAvailable() {
  const auto* config = vRenderEngineConfigManager::GetInstance();
  return config && config->IsGammaCorrectionAvailable();
}

/// Gives empty `m_parameters` the effect's defaults and slots. Returns the number of colours that it decoded.
uint16_t vMaterial::_LoadDefaults() {
  const vEffect::Desc& desc = GetEffectDesc();
  m_parameters.textures.Resize(desc.textures.Count());
  m_parameters.samplers.Resize(desc.samplers.Count());
  m_parameters.images.Resize(desc.images.Count());
  m_parameters.buffers.Resize(desc.buffers.Count());
  m_parameters.unorderedBuffers.Resize(desc.unorderedBuffers.Count());

  m_effect->CopyConstantBuffers(m_parameters.converted);
  if (!_IsGammaCorrectionAvailable()) return 0;
  // Copied before the loop decodes, so that `authored` keeps the defaults as the effect gives
  // them.
  m_parameters.authored = m_parameters.converted;

  uint16_t colorCount = 0;
  for (const auto& parameter : m_effect->GetParametersTable()->parameters) {
    const Entry& entry = parameter.value;
    const uint32_t size = vEffectParameter::GetSize(entry.info.type);
    // Holds() has to come before BytesOf(), which trusts the buffer index and offset.
    if (!IsColor(entry) || DecodedComponents(entry.info.type) == 0 || !Holds(m_parameters.converted, entry, size))
      continue;
    DecodeColor(BytesOf(m_parameters.converted, entry), size, entry.info.type);
    ++colorCount;
  }
  return colorCount;
}

/// Carries one parameter over from `saved`, where `entry` says it lay.
void vMaterial::_ApplyValue(uint32_t hash, const Parameters& saved, const Entry& entry) {
  const Type type = entry.info.type;
  if (!vEffectParameter::IsNumeric(type)) return;
  // `authored` is empty if the values were saved without gamma correction; `converted` was never
  // decoded then and serves as the authored copy.
  const vArray<vBlob>& authored = saved.authored.IsEmpty() ? saved.converted : saved.authored;
  if (!Holds(authored, entry, vEffectParameter::GetSize(type))) return;

  // `entry` describes the saved layout and `target` the present one, so offset, type and array
  // size may all differ.
  const Entry* target = _FindParameter(hash, 0);
  if (!target) return;
  const uint32_t count = std::min(entry.info.arraySize, target->info.arraySize);
  if (count <= 1) {
    // Going through _SetParameter() with the authored value decodes a colour afresh if the target
    // needs it. Passing the decoded value would decode it twice.
    _SetParameter(hash, BytesOf(authored, entry), type);
    return;
  }

  // Whether an element is decoded depends on how it was set, so each copy of an array is carried as it is.
  const uint32_t size = CommonSize(type, *target);
  const auto carry = [&](vArray<vBlob>& to, const vArray<vBlob>& from) {
    // The last element needs only its own bytes, not a full stride: 4 elements of 12 bytes at
    // stride 16 need 3 * 16 + 12 = 60. If either side is too short, that copy is skipped whole.
    if (Holds(to, *target, uint64_t{count - 1} * StrideOf(*target) + size) &&
        Holds(from, entry, uint64_t{count - 1} * StrideOf(entry) + size))
      CopyElements(BytesOf(to, *target), StrideOf(*target), BytesOf(from, entry), StrideOf(entry), size, count);
  };
  // Without gamma correction the target `authored` is empty, so its bounds check fails and nothing
  // is copied.
  carry(m_parameters.authored, authored);
  // Decoded elements suit only a parameter that was a colour and still is. If the tag changed on
  // either side, the authored values are taken.
  carry(m_parameters.converted, IsColor(entry) && IsColor(*target) ? saved.converted : authored);
  _Advance({.constants = 1});
}

/// Null unless `bytes` bytes at the parameter's place lie inside each copy that is in use.
const Entry* vMaterial::_FindParameter(uint32_t hash, uint64_t bytes) const {
  // With `bytes` at 0 this is little more than a lookup by hash; a caller that goes on to touch
  // bytes must check their extent.
  const Entry* entry = m_effect ? m_effect->GetParametersTable()->parameters.Find(hash) : nullptr;
  if (!entry || !Holds(m_parameters.converted, *entry, bytes)) return nullptr;
  return !_IsGammaCorrectionAvailable() || Holds(m_parameters.authored, *entry, bytes) ? entry : nullptr;
}

vStatus vMaterial::_SetParameter(uint32_t hash, const void* value, Type type) {
  // Asks for room for the caller's type, not the common size. A Float4 aimed at a Float in the
  // last 4 bytes of a buffer therefore fails with nothing written, while one with 16 bytes left
  // writes 4 and reports the mismatch.
  const Entry* entry = _FindParameter(hash, vEffectParameter::GetSize(type));
  if (!entry) return kStatusFail;

  const uint32_t size = CommonSize(type, *entry);
  uint8_t* converted = BytesOf(m_parameters.converted, *entry);
  std::memcpy(converted, value, size);
  if (_IsGammaCorrectionAvailable()) {
    std::memcpy(BytesOf(m_parameters.authored, *entry), value, size);
    // Only `converted` is decoded; _GetParameter() reads the colour back from `authored`.
    if (IsColor(*entry)) DecodeColor(converted, size, type);
  }
  _Advance({.constants = 1});
  return CheckType(type, *entry);
}

namespace {

/// A host that gives too many values tends to do so every frame: each parameter and count is told once.
void TellOverfullArray(const char* effect, const char* name, uint32_t count, uint32_t elements) {
  static std::mutex s_mutex;
  static std::set<std::string> s_told;
  const std::string text = ZUN::Format("%s : %u values for %s of the effect %s, which holds %u; nothing is written",
                                       "vMaterial::SetParameterArray", count, name ? name : "", effect, elements);
  {
    // The lock covers the set, which materials on different threads share, and is released before
    // the log is written.
    const std::lock_guard lock(s_mutex);
    if (!s_told.insert(text).second) return;
  }
  ZUN::LogDefault(ZUN::kLogWarning, "%s", text.c_str());
}

}  // namespace

// Elements are written alike to both copies with no decoding, unlike a single colour in
// _SetParameter(). A count of 0 writes nothing and accepts null values, but still checks the type.
vStatus vMaterial::_SetParameterArray(const char* name, const void* values, uint32_t count, Type type) {
  const uint32_t hash = HashOf(name);
  const Entry* entry = _FindParameter(hash, 0);
  if (!entry) return kStatusFail;

  const uint32_t size = CommonSize(type, *entry);
  // More values than the declared elements would overwrite the parameters that follow in the buffer.
  if (const uint32_t elements = std::max(entry->info.arraySize, 1u); count > elements) {
    TellOverfullArray(m_effect ? m_effect->GetDesc().name.GetString() : "", name, count, elements);
    return kStatusFail;
  }
  if (count > 0) {
    // The first lookup checked no extent, so it is repeated for the real one: 3 elements of 12
    // bytes at stride 16 reach 2 * 16 + 12 = 44 bytes.
    if (!values || !_FindParameter(hash, uint64_t{count - 1} * StrideOf(*entry) + size)) return kStatusFail;
    const auto write = [&](vArray<vBlob>& copy) {
      // The caller's values are tightly packed, so the source stride is the size of the type; the
      // target stride comes from the buffer layout.
      CopyElements(BytesOf(copy, *entry), StrideOf(*entry), static_cast<const uint8_t*>(values),
                   vEffectParameter::GetSize(type), size, count);
    };
    write(m_parameters.converted);
    if (_IsGammaCorrectionAvailable()) write(m_parameters.authored);
  }
  _Advance({.constants = 1});
  return CheckType(type, *entry);
}

vStatus vMaterial::_GetParameter(uint32_t hash, void* value, Type type) const {
  const Entry* entry = _FindParameter(hash, vEffectParameter::GetSize(type));
  if (!entry) return kStatusFail;

  // A caller gets back the colour that it set, not the linear value derived from it.
  const bool isDecoded = IsColor(*entry) && _IsGammaCorrectionAvailable();
  // Copies the common size only: reading a Float3 parameter as Float4 leaves the caller's fourth
  // component as it was.
  std::memcpy(value, BytesOf(isDecoded ? m_parameters.authored : m_parameters.converted, *entry),
              CommonSize(type, *entry));
  return CheckType(type, *entry);
}

// Each single-value setter passes the tag that fits its argument. The tag decides how many bytes
// are read from the address, so the two must agree.
vStatus vMaterial::SetParameterInt(const char* name, int value) {
  return _SetParameter(HashOf(name), &value, Type::Int);
}

vStatus vMaterial::SetParameterBool(const char* name, bool value) {
  return _SetParameter(HashOf(name), &value, Type::Bool);
}

vStatus vMaterial::SetParameterFloat(const char* name, float value) {
  return _SetParameter(HashOf(name), &value, Type::Float);
}

vStatus vMaterial::SetParameterFloat2(const char* name, const ZUN::vTVec2<float>& value) {
  return _SetParameter(HashOf(name), &value, Type::Float2);
}

vStatus vMaterial::SetParameterFloat3(const char* name, const ZUN::vTVec3<float>& value) {
  return _SetParameter(HashOf(name), &value, Type::Float3);
}

vStatus vMaterial::SetParameterFloat4(const char* name, const ZUN::vTVec4<float>& value) {
  return _SetParameter(HashOf(name), &value, Type::Float4);
}

vStatus vMaterial::SetParameterMatrix(const char* name, const ZUN::vTMatrix44<float>& value) {
  return _SetParameter(HashOf(name), &value, Type::Float4x4);
}

vStatus vMaterial::SetParameterMatrixd(const char* name, const ZUN::vTMatrix44<double>& value) {
  return _SetParameter(HashOf(name), &value, Type::Double4x4);
}

// For these array setters `count` is in elements, not floats: a count of 2 in
// SetParameterFloat3v() reads 6 floats.
vStatus vMaterial::SetParameterIntv(const char* name, const int* values, unsigned int count) {
  return _SetParameterArray(name, values, count, Type::Int);
}

vStatus vMaterial::SetParameterFloatv(const char* name, const float* values, unsigned int count) {
  return _SetParameterArray(name, values, count, Type::Float);
}

vStatus vMaterial::SetParameterFloat2v(const char* name, const ZUN::vTVec2<float>* values, unsigned int count) {
  return _SetParameterArray(name, values, count, Type::Float2);
}

vStatus vMaterial::SetParameterFloat3v(const char* name, const ZUN::vTVec3<float>* values, unsigned int count) {
  return _SetParameterArray(name, values, count, Type::Float3);
}

vStatus vMaterial::SetParameterFloat4v(const char* name, const ZUN::vTVec4<float>* values, unsigned int count) {
  return _SetParameterArray(name, values, count, Type::Float4);
}

vStatus vMaterial::SetParameterMatrixv(const char* name, const ZUN::vTMatrix44<float>* values, unsigned int count) {
  return _SetParameterArray(name, values, count, Type::Float4x4);
}

vStatus vMaterial::SetParameterMatrixdv(const char* name, const ZUN::vTMatrix44<double>* values, unsigned int count) {
  return _SetParameterArray(name, values, count, Type::Double4x4);
}

// If the lookup fails, `value` keeps what it had; after a type mismatch it may hold raw bytes of
// the other type.
vStatus vMaterial::GetParameterInt(const char* name, int& value) const {
  return _GetParameter(HashOf(name), &value, Type::Int);
}

vStatus vMaterial::GetParameterBool(const char* name, bool& value) const {
  // Without this check an unknown name would turn `value` into false, from a byte that nothing had
  // filled.
  if (!_FindParameter(HashOf(name), sizeof value)) return kStatusFail;
  uint8_t byte = 0;  // of another type's value, it may be neither 0 nor 1
  const vStatus status = _GetParameter(HashOf(name), &byte, Type::Bool);
  // An Int parameter of 2 gives the byte 2 on a little-endian machine, hence true, along with
  // kStatusFail for the type.
  value = byte != 0;
  return status;
}

vStatus vMaterial::GetParameterFloat(const char* name, float& value) const {
  return _GetParameter(HashOf(name), &value, Type::Float);
}

vStatus vMaterial::GetParameterFloat2(const char* name, ZUN::vTVec2<float>& value) const {
  return _GetParameter(HashOf(name), &value, Type::Float2);
}

vStatus vMaterial::GetParameterFloat3(const char* name, ZUN::vTVec3<float>& value) const {
  return _GetParameter(HashOf(name), &value, Type::Float3);
}

vStatus vMaterial::GetParameterFloat4(const char* name, ZUN::vTVec4<float>& value) const {
  return _GetParameter(HashOf(name), &value, Type::Float4);
}

vStatus vMaterial::GetParameterMatrix(const char* name, ZUN::vTMatrix44<float>& value) const {
  return _GetParameter(HashOf(name), &value, Type::Float4x4);
}

// Precision is not converted: for a Float4x4 parameter with 128 bytes of room, its bytes land
// unchanged in the first half of `value` and the status is kStatusFail.
vStatus vMaterial::GetParameterMatrixd(const char* name, ZUN::vTMatrix44<double>& value) const {
  return _GetParameter(HashOf(name), &value, Type::Double4x4);
}
