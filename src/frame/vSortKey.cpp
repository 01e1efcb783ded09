/*
 * Packs what decides the order of a draw into a 128-bit key, so that sorting draws comes down to
 * comparing numbers. OrderKey picks a layout by sort order and fills the group and everything
 * below the priority. The public generators then OR the priority and the stage or blend class into
 * the top of the high word. PatchSortKey adds a depth to a key built earlier. Each Field masks its
 * value to its width, so an oversized value loses its upper bits instead of spilling into a
 * neighbour.
 */
#include "frame/vSortKey.h"

#include <bit>

#include "effects/vEffect.h"
#include "kernel/vAssert.h"
#include "kernel/vDrawOrder.h"
#include "scene/vMaterial.h"

namespace {

/// A run of bits in one word of a key.
struct Field {
  uint32_t shift;
  uint32_t width;

  /// The low bits of `value`, in place. Masking also keeps a negative technique index out of the other fields.
  constexpr uint64_t operator()(uint64_t value) const { return (value & ((uint64_t{1} << width) - 1)) << shift; }
  constexpr uint32_t End() const { return shift + width; }
};

// The high word. Depth and state fields overlap the low bits of the group, and are ORed into them.
constexpr Field kBlendClass{52, 2};
// Bits 52 to 63: the blend class together with all the stage bits above it, for callers that
// supply both as one number.
constexpr Field kStageAndBlendClass{52, 12};
// Bits 38 to 51, so priorities count up to 16383; 16384 would come out as 0.
constexpr Field kPriority{38, 14};
constexpr Field kGroup{14, 24};
static_assert(kGroup.End() == kPriority.shift && kPriority.End() == kBlendClass.shift);
static_assert(kBlendClass.End() == vSortKey::kStageShift);

// The largest value that the two bits of the blend class can hold.
constexpr uint32_t kUnifiedVolumeBlendClass = 3;
// The top bit of the 24-bit group, which sets unified volume draws apart from ordinary groups
// below 8388608.
constexpr uint32_t kUnifiedVolumeGroupBit = 1u << 23;

namespace front_to_back {
// Shares bits 14 to 31 with the group, which starts at bit 14. Only group bits 18 and up lie
// wholly above the depth.
constexpr Field kDepth{0, 32};  // high word
constexpr Field kEffect{40, 8}, kTechnique{39, 1}, kOptions{32, 7}, kMaterial{24, 8}, kMesh{8, 16}, kMatrix{0, 8};
}  // namespace front_to_back

namespace back_to_front {
constexpr Field kDepth{32, 32}, kDrawIndex{1, 31};
}  // namespace back_to_front

namespace state_sort {
// The options take 14 bits, split over the two words: the upper 6 here and the lower 8 at the top
// of the low word. The effect reaches from bit 8 to 22 and so shares bits 14 to 22 with the group.
constexpr Field kEffect{8, 15}, kTechnique{6, 2}, kOptionsHigh{0, 6};  // high word
constexpr Field kOptionsLow{56, 8}, kMaterial{40, 16}, kMesh{16, 24}, kMatrix{0, 16};
}  // namespace state_sort

namespace unsorted {
// Without a depth or state in the high word, the group can start at bit 6. This leaves room for
// the sub-priority between group and priority, with no overlap.
constexpr Field kSubPriority{30, 8}, kGroup{6, 24};  // high word
constexpr Field kMajor{32, 32}, kMinor{0, 32};
static_assert(kGroup.End() == kSubPriority.shift && kSubPriority.End() == kPriority.shift);
}  // namespace unsorted

struct Draw {
  uint32_t group = 0;
  const vMaterial* material = nullptr;
  handletd<vRenderMatrix> matrix;
  float depth = 0;
  uint32_t index = 0;
  uint8_t subPriority = 0;
  uint32_t meshKey = 0;
  bool isFirstPacket = false;
};

/// Equal for draws that should be neighbours, and seldom for others. Not addresses, which differ from run to run: draws
/// that tie in everything else, say at one depth, must come in the same order, or a picture changes between runs.
uint64_t MaterialIdentity(const vMaterial& material) { return material.GetSerial(); }
uint64_t EffectIdentity(const vMaterial& material) {
  const vEffect* effect = material.GetEffect();
  return effect ? effect->GetSerial() : 0;
}

// Called only for the orders that sort by material. BackToFront and None do not read it, so there
// a null material is accepted.
const vMaterial& RequireMaterial(const vMaterial* iMaterial) {
  if (!iMaterial) ZEKFatalError("AssertionFailed:iMaterial != nullptr", "vDisplayListCache", __LINE__);
  return *iMaterial;
}

ZUN::vUInt128 FrontToBackKey(const Draw& draw) {
  using namespace front_to_back;
  const vMaterial& material = RequireMaterial(draw.material);
  // Depth decides in the high word, so these state fields only order draws of equal depth and
  // group. The matrix adds bits 8 to 15 of its handle.
  return {.low = kEffect(EffectIdentity(material)) | kTechnique(material.GetTechniqueIndex()) |
                 kOptions(material.GetOptions().value) | kMaterial(MaterialIdentity(material)) | kMesh(draw.meshKey) |
                 kMatrix(draw.matrix.value >> 8),
          .high = kGroup(draw.group) | kDepth(vSortKey::_DepthToBits(draw.depth))};
}

ZUN::vUInt128 BackToFrontKey(const Draw& draw) {
  using namespace back_to_front;
  // Negating the depth turns the order round: depths 10 and 5 enter as -10 and -5. The draw index
  // breaks ties, and it starts at bit 1 to leave bit 0 for the first-packet flag.
  return {.low = kDepth(vSortKey::_DepthToBits(-draw.depth)) | kDrawIndex(draw.index) | draw.isFirstPacket,
          .high = kGroup(draw.group)};
}

ZUN::vUInt128 StateSortKey(const Draw& draw) {
  using namespace state_sort;
  const vMaterial& material = RequireMaterial(draw.material);
  const uint32_t options = material.GetOptions().value;
  // Options of 0x1234 put 0x34 into the low word here and 0x12 into the high word below. The upper
  // part weighs more than the material, mesh and matrix, as does the lower.
  return {.low = kOptionsLow(options) | kMaterial(MaterialIdentity(material)) | kMesh(draw.meshKey) |
                 kMatrix(draw.matrix.value >> 4),
          .high = kGroup(draw.group) | kEffect(EffectIdentity(material)) |
                  kTechnique(material.GetTechniqueIndex()) | kOptionsHigh(options >> kOptionsLow.width)};
}

ZUN::vUInt128 UnsortedKey(const Draw& draw) {
  // The draw index fills the upper half of the low word, so draws of one group and sub-priority
  // keep their submission order.
  return {.low = unsorted::kMajor(draw.index) | draw.isFirstPacket,
          .high = unsorted::kSubPriority(draw.subPriority) | unsorted::kGroup(draw.group)};
}

/// Everything below the priority.
ZUN::vUInt128 OrderKey(vSortOrder::Type order, const Draw& draw) {
  switch (order) {
    case vSortOrder::Type::FrontToBack: return FrontToBackKey(draw);
    case vSortOrder::Type::BackToFront: return BackToFrontKey(draw);
    case vSortOrder::Type::None: return UnsortedKey(draw);
    default: return StateSortKey(draw);
  }
}

}  // namespace

ZUN::vUInt128 vSortKey::Generate(uint16_t priority, uint32_t group, vSortOrder::Type order, const vMaterial* material,
                                 handletd<vRenderMatrix> matrix, float depth, uint32_t drawIndex, uint8_t subPriority,
                                 uint32_t meshKey, bool firstPacket, bool unifiedVolume, uint16_t blendClass,
                                 uint32_t drawOrder) {
  ZUN::vUInt128 key;
  GenerateUnifiedVolDirect(key, priority, group, order, material, matrix, depth, drawIndex, subPriority, meshKey,
                           firstPacket, unifiedVolume, blendClass, drawOrder);
  return key;
}

void vSortKey::GenerateUnifiedVolDirect(ZUN::vUInt128& key, uint16_t priority, uint32_t group, vSortOrder::Type order,
                                        const vMaterial* material, handletd<vRenderMatrix> matrix, float depth,
                                        uint32_t drawIndex, uint8_t subPriority, uint32_t meshKey, bool firstPacket,
                                        bool unifiedVolume, uint16_t blendClass, uint32_t drawOrder, bool) {
  const bool usesDrawOrder = ZUN::IsDrawOrderActivated();
  // Has to precede OrderKey, which takes the group by value. The blend class passed by the caller
  // is replaced, not combined.
  if (unifiedVolume) {
    group |= kUnifiedVolumeGroupBit;
    blendClass = kUnifiedVolumeBlendClass;
  }
  key =
      OrderKey(order, {group, material, matrix, depth, drawIndex, subPriority, meshKey, firstPacket && !usesDrawOrder});
  // ORed in afterwards because OrderKey leaves these bits at zero and assigns the whole key.
  key.high |= kBlendClass(blendClass) | kPriority(priority);
  // With draw order active, an unsorted key has its whole low word replaced: drawOrder decides,
  // and drawIndex breaks ties. The high word, with priority, sub-priority and group, stays as
  // built.
  if (usesDrawOrder && order == vSortOrder::Type::None)
    key.low = unsorted::kMajor(drawOrder) | unsorted::kMinor(drawIndex);
}

// Takes the stage and blend class ready-made in the 12 bits of `top`, and no priority.
void vSortKey::GenerateDirect(ZUN::vUInt128& key, uint32_t group, vSortOrder::Type order, const vMaterial* material,
                              handletd<vRenderMatrix> matrix, float depth, uint32_t drawIndex, uint8_t subPriority,
                              uint32_t meshKey, uint16_t top) {
  key = OrderKey(order, {group, material, matrix, depth, drawIndex, subPriority, meshKey, true});
  key.high |= kStageAndBlendClass(top);
  // Sets all 14 priority bits, 16383, for the sorted orders and leaves them at 0 for None. Under
  // the same `top`, unsorted draws therefore have the smaller keys.
  if (order != vSortOrder::Type::None) key.high |= kPriority(UINT64_MAX);
}

// For keys built before the depth was known. The depth is ORed in, not exchanged, so depth bits
// already set in the key remain set. Orders without a depth field return the key unchanged.
ZUN::vUInt128 vSortKey::PatchSortKey(const ZUN::vUInt128& key, vSortOrder::Type order, float depth) {
  ZUN::vUInt128 patched = key;
  if (order == vSortOrder::Type::FrontToBack) patched.high |= front_to_back::kDepth(_DepthToBits(depth));
  if (order == vSortOrder::Type::BackToFront) patched.low |= back_to_front::kDepth(_DepthToBits(-depth));
  return patched;
}

uint32_t vSortKey::_DepthToBits(float depth) { return _FloatFlip(std::bit_cast<uint32_t>(depth)); }
