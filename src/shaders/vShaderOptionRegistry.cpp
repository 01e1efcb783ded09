/*
 * Gives each option name a 16-bit index and each distinct set of options a small integer handle,
 * so that comparing sets is comparing integers. Names and sets are appended to vectors, and maps
 * lead back from a name to its index and from a set to its handle. Handle 0 is the empty set, and
 * handle n is stored at n - 1. Sets must arrive sorted, because combining two of them walks both
 * in step.
 */
#include "shaders/vShaderOptionRegistry.h"

#include <algorithm>

#include "kernel/MurmurHash3.h"
#include "kernel/vAssert.h"
#include "kernel/vImmortal.h"
#include "kernel/vLog.h"

namespace {

// In the order of vShaderOptions::ECommonShaderOption.
constexpr const char* kCommonNames[] = {
    "VertexColor",
    "UseTexture",
    "StdLighting",
    "NumberOfPointLights",
    "NumberOfSpotLights",
    "NumberOfDirLights",
    "NumberOfLightsWithProfile",
    "NumberOfAreaLights",
    "LightProfileMapAsArray",
    "VolMaterial_TextureFunction",
    "Clipping",
    "kClipPlanesCount",
    "SphereClipping",
    "kClipSpheresCount",
    "Sectioning",
    "SectioningMapAsArray",
    "ClippingVol",
    "kClipVolMethod",
    "kClipVolDirMode",
    "ClipVolMapAsArray",
    "ClipVolDebug",
    "DoubleSidedLighting",
    "IBLLocal",
    "IBLLocal_Transfo",
    "IBLParallaxCorrection",
    "NoViewProj",
    "TextureMatrix",
    "LightMap",
    "NoInterObjShadows",
    "NoInterObjReflections",
    "LightChannels",
    "MarkerTexture",
    "PmUseDiffuseTexture",
    "PmUseSpecularTexture",
    "PmUseNormalMap",
    "OnlyDiffuse",
    "OnlySpecular",
    "OnlyNormalDistribution",
    "OnlyFresnelTerm",
    "OnlyGeometricAttenuationTerm",
    "AnisotropicDistribution",
    "Fog",
    "LowLight",
    "DebugHybrid",
    "Capping",
    "ForceHLOpacity",
    "NoNormal",
    "StencilTest",
    "DecalLighting",
    "CurveClipping",
    "NoNormalAndLighting",
    "DecalMappingOperator",
    "VertexColorSRGB",
    "HasDecal",
    "GhostLook",
    "FragmentDepthOffsetForLines",
    "ZTestAnnotation",
    "BoneInformation",
    "BoneInstanceInformation",
    "NormalCompressBit0",
    "NormalCompressBit1",
    "FixedSize",
    "CameraFacingArrow",
    "TextureFontText",
    "GPUPickingDontWrite",
    "RefPlane",
    "RefPlaneLabel",
};
// Catches a name added to the table or the enum alone; it compares the counts, not the order.
static_assert(std::size(kCommonNames) == vShaderOptions::kCommonOptionCount);

}  // namespace

vShaderOptionRegistry& vShaderOptionRegistry::Get() {
  static ZUN::vImmortal<vShaderOptionRegistry> registry;
  return *registry;
}

const char* vShaderOptionRegistry::GetCommonName(uint16_t index) { return kCommonNames[index]; }

vShaderOptionRegistry::vShaderOptionRegistry() {
  // Must run before any other name or set is registered: VertexColor gets index 0 and its set {0,
  // 1} handle 1, and vShaderOptions::Create computes such handles without a lookup.
  for (const char* name : kCommonNames) InternSet({{*GetOptionIndex(name), 1}});
}

std::optional<uint16_t> vShaderOptionRegistry::GetOptionIndex(const char* iStr) {
  if (!VRENDER_CHECK_POINTER(iStr)) return std::nullopt;
  if (const uint16_t* index = m_indices.Find(iStr)) return *index;
  // The last index given out is 65535, when 65535 names are already held. One name more would wrap
  // to index 0.
  if (m_names.size() > UINT16_MAX) {
    ZUN::LogDefault(ZUN::kLogWarning, "Too many shader options, ignoring: %s", iStr);
    return std::nullopt;
  }
  const auto index = static_cast<uint16_t>(m_names.size());
  m_names.emplace_back(iStr);
  m_indices.Insert(iStr, index);
  return index;
}

vShaderOptions::Handle vShaderOptionRegistry::InternSet(const vShaderOptionSet& entries) {
  if (entries.empty()) return {};
  // The new handle is the size plus one because the set is pushed afterwards: the first set gets
  // handle 1.
  const auto [entry, inserted] = m_handles.try_emplace(entries, static_cast<uint32_t>(m_sets.size() + 1));
  if (inserted) m_sets.push_back(entries);
  return entry->second;
}

std::span<const vRuntimeShaderOption> vShaderOptionRegistry::GetSet(Handle set) const {
  if (!set) return {};
  // When m_sets grows, the inner vectors are moved and keep their storage, so earlier spans still
  // point at live entries.
  return m_sets[set.value - 1];
}

vShaderOptions::Handle vShaderOptionRegistry::Combine(Handle a, Handle b) {
  if (!a) return b;
  if (!b || a == b) return a;

  // The key ignores the order, so in a conflict the order asked first decides for both.
  const uint64_t key = uint64_t{std::min(a, b).value} << 32 | std::max(a, b).value;
  if (const auto known = m_combinations.find(key); known != m_combinations.end()) return known->second;

  vShaderOptionSet& merged = TakeScratch();
  _MergeSets(a, b, merged);
  const Handle result = InternSet(merged);
  m_combinations.emplace(key, result);
  return result;
}

// The registry has one such list, so a caller must intern it before anything else takes it,
// Combine included.
vShaderOptionSet& vShaderOptionRegistry::TakeScratch() {
  m_scratch.clear();
  return m_scratch;
}

// Merges by index, and the first set wins a conflict: {1:1, 4:2} with {2:1, 4:3} gives {1:1, 2:1,
// 4:2} and a warning.
void vShaderOptionRegistry::_MergeSets(Handle first, Handle second, vShaderOptionSet& merged) const {
  const auto firstSet = GetSet(first);
  const auto secondSet = GetSet(second);
  merged.reserve(firstSet.size() + secondSet.size());

  auto a = firstSet.begin();
  auto b = secondSet.begin();
  while (a != firstSet.end() && b != secondSet.end()) {
    if (b->index < a->index) {
      merged.push_back(*b++);
      continue;
    }
    if (a->index == b->index) {
      if (a->value != b->value) {
        ZUN::LogDefault(ZUN::kLogWarning, "Shader options conflict, result is undefined: %s", GetName(a->index));
      }
      ++b;
    }
    merged.push_back(*a++);
  }
  merged.insert(merged.end(), a, firstSet.end());
  merged.insert(merged.end(), b, secondSet.end());
}

// Hashes the raw bytes, so equal entries must have equal bytes: vRuntimeShaderOption may not gain
// padding.
size_t vShaderOptionRegistry::SetHash::operator()(const vShaderOptionSet& set) const {
  return ZUN::MurmurHash3_x86_32(set.data(), set.size() * sizeof(vRuntimeShaderOption), 0);
}
