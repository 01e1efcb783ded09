/*
 * Lays one state description over another, field by field, with bit masks choosing the values and
 * the masks of the result. Each Resolve starts from a copy of the base, works out once which
 * fields the override supplies, and copies those. Faces and render targets go through the same
 * steps with masks of their own, after taking on their owner's protection. A field that no step
 * names keeps the base's value, even where the merged masks mark it as defined, so a new field
 * needs a step here.
 */
#include "graphics/vStatesOverride.h"

#include <algorithm>

namespace vRasterizerStructs_Override {
namespace {

/// Resolves one record: a description, a stencil face or a render target.
template <class Record>
class Resolver {
 public:
  // The fields to take are fixed here from the masks as passed in, before the body changes the
  // result's. With base protecting 0b0001 and override defining 0b0101, Defined takes 0b0100,
  // while Protected looks only at what the override protects. The override is kept by reference
  // and must outlive the resolver; the base is copied, so it may be a temporary.
  Resolver(const Record& base, const Record& override, ValueResolveMode values, MaskResolveMode masks)
      : m_result(base),
        m_override(override),
        m_taken(values == ValueResolveMode::Protected ? override.protectedMask
                                                      : override.definedMask & ~base.protectedMask) {
    // Clearing first makes the merge below yield the override's masks alone. Merge skips this and
    // gets the union; Base skips both steps and keeps the base's masks.
    if (masks == MaskResolveMode::Override) m_result.definedMask = m_result.protectedMask = 0;
    if (masks != MaskResolveMode::Base) {
      m_result.definedMask |= override.definedMask;
      m_result.protectedMask |= override.protectedMask;
    }
  }

  bool Takes(uint32_t field) const { return (m_taken & field) != 0; }

  template <class Value>
  void Take(uint32_t field, Value Record::*member) {
    // Otherwise the result keeps the value it was copied with from the base.
    if (Takes(field)) m_result.*member = m_override.*member;
  }

  Record& Result() { return m_result; }

 private:
  Record m_result;
  const Record& m_override;
  uint32_t m_taken;
};

template <class Desc>
Desc OrDefault(const Desc& desc) {
  // Only a description equal to an empty one in every compared member is replaced. One with a
  // single value set is used as it stands, its zeros included.
  return desc == Desc{} ? Desc::Default() : desc;
}

using Face = vDepthStencilState::Face;
using Target = vBlendState::RenderTarget;

Face ResolveRecord(const Face& base, const Face& override, ValueResolveMode values, MaskResolveMode masks) {
  Resolver resolver(base, override, values, masks);
  resolver.Take(Face::kStencilFailOp, &Face::stencilFailOp);
  resolver.Take(Face::kDepthFailOp, &Face::depthFailOp);
  resolver.Take(Face::kPassOp, &Face::passOp);
  resolver.Take(Face::kFunc, &Face::func);
  resolver.Take(Face::kWriteMask, &Face::writeMask);
  return resolver.Result();
}

Target ResolveRecord(const Target& base, const Target& override, ValueResolveMode values, MaskResolveMode masks) {
  Resolver resolver(base, override, values, masks);
  resolver.Take(Target::kColorWriteMask, &Target::colorWriteMask);
  resolver.Take(Target::kBlendEnable, &Target::blendEnable);
  resolver.Take(Target::kLogicOpEnable, &Target::logicOpEnable);
  resolver.Take(Target::kColorSrcFactor, &Target::colorSrcFactor);
  resolver.Take(Target::kColorDstFactor, &Target::colorDstFactor);
  resolver.Take(Target::kColorOp, &Target::colorOp);
  resolver.Take(Target::kAlphaSrcFactor, &Target::alphaSrcFactor);
  resolver.Take(Target::kAlphaDstFactor, &Target::alphaDstFactor);
  resolver.Take(Target::kAlphaOp, &Target::alphaOp);
  resolver.Take(Target::kLogicOp, &Target::logicOp);
  return resolver.Result();
}

/// A description that protects a whole face or target protects each of its fields.
template <class Record>
Record Inherit(Record record, uint32_t ownerProtectedMask, uint32_t field) {
  // Widening the override's mask makes Protected take every field of the record; widening the
  // base's makes Defined take none. The widened mask also reaches the result wherever that side's
  // masks are kept. The owner's defined bit has no such effect: a record's fields must be defined
  // in its own mask.
  if (ownerProtectedMask & field) record.protectedMask = Record::kAllFields;
  return record;
}

}  // namespace

vBlendState::Desc Resolve(const vBlendState::Desc& base, const vBlendState::Desc& override, ValueResolveMode values,
                          MaskResolveMode masks) {
  using Desc = vBlendState::Desc;
  Resolver resolver(OrDefault(base), override, values, masks);
  resolver.Take(Desc::kAlphaToCoverage, &Desc::alphaToCoverage);
  resolver.Take(Desc::kSeparateBlend, &Desc::separateBlend);

  Desc& result = resolver.Result();
  // Clamped so that the loop stays within the target arrays. Targets past this count keep what the
  // base has.
  const uint32_t count = std::min<uint32_t>(override.renderTargetCount, vBlendState::kMaxRenderTargets);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t field = Desc::RenderTargetField(i);
    // A target that the base does not count starts from the defaults, whatever its array entry
    // holds.
    const Target lower = i < base.renderTargetCount ? base.renderTargets[i] : Target::Default();
    result.renderTargets[i] =
        ResolveRecord(Inherit(lower, base.protectedMask, field),
                      Inherit(override.renderTargets[i], override.protectedMask, field), values, masks);
  }
  // The count never shrinks: a base of 4 and an override of 2 give 4, with targets 2 and 3 as in
  // the base. A base of 1 and an override of 3 give 3, with targets 1 and 2 built on the defaults.
  result.renderTargetCount = std::max(base.renderTargetCount, static_cast<uint8_t>(count));
  return result;
}

vDepthStencilState::Desc Resolve(const vDepthStencilState::Desc& base, const vDepthStencilState::Desc& override,
                                 ValueResolveMode values, MaskResolveMode masks) {
  using Desc = vDepthStencilState::Desc;
  Resolver resolver(OrDefault(base), override, values, masks);
  resolver.Take(Desc::kDepthTest, &Desc::depthTest);
  resolver.Take(Desc::kDepthWrite, &Desc::depthWrite);
  resolver.Take(Desc::kDepthFunc, &Desc::depthFunc);
  resolver.Take(Desc::kStencilTest, &Desc::stencilTest);
  resolver.Take(Desc::kStencilReadMask, &Desc::stencilReadMask);
  resolver.Take(Desc::kStencilRef, &Desc::stencilRef);

  Desc& result = resolver.Result();
  const auto resolveFace = [&](uint32_t field, Face Desc::*face) {
    // The lower face is read from the result, which still holds the base's face here, or the
    // default one if the base was empty. Reading it from `base` would lose those defaults.
    result.*face = ResolveRecord(Inherit(result.*face, base.protectedMask, field),
                                 Inherit(override.*face, override.protectedMask, field), values, masks);
  };
  resolveFace(Desc::kFrontFace, &Desc::frontFace);
  resolveFace(Desc::kBackFace, &Desc::backFace);
  return result;
}

vRasterizerState::Desc Resolve(const vRasterizerState::Desc& base, const vRasterizerState::Desc& override,
                               ValueResolveMode values, MaskResolveMode masks) {
  using Desc = vRasterizerState::Desc;
  Resolver resolver(OrDefault(base), override, values, masks);
  resolver.Take(Desc::kDepthBias, &Desc::depthBias);
  resolver.Take(Desc::kDepthBiasClamp, &Desc::depthBiasClamp);
  resolver.Take(Desc::kDepthSlopeFactor, &Desc::depthSlopeFactor);
  resolver.Take(Desc::kLineStippleFactor, &Desc::lineStippleFactor);

  // Bit fields have no member pointers.
  Desc& result = resolver.Result();
  // The same test as in Take, written out for each field.
  if (resolver.Takes(Desc::kFillMode)) result.fillMode = override.fillMode;
  if (resolver.Takes(Desc::kCullMode)) result.cullMode = override.cullMode;
  if (resolver.Takes(Desc::kFrontCCW)) result.frontCCW = override.frontCCW;
  if (resolver.Takes(Desc::kDepthClip)) result.depthClip = override.depthClip;
  if (resolver.Takes(Desc::kScissor)) result.scissor = override.scissor;
  if (resolver.Takes(Desc::kMultisample)) result.multisample = override.multisample;
  if (resolver.Takes(Desc::kSampleShading)) result.sampleShading = override.sampleShading;
  if (resolver.Takes(Desc::kPolygonSmooth)) result.polygonSmooth = override.polygonSmooth;
  if (resolver.Takes(Desc::kLineSmooth)) result.lineSmooth = override.lineSmooth;
  if (resolver.Takes(Desc::kLineStipple)) result.lineStipple = override.lineStipple;
  if (resolver.Takes(Desc::kLineStipplePattern)) result.lineStipplePattern = override.lineStipplePattern;
  if (resolver.Takes(Desc::kRepresentativeFragmentTest)) {
    result.representativeFragmentTest = override.representativeFragmentTest;
  }
  if (resolver.Takes(Desc::kConservative)) result.conservative = override.conservative;
  if (resolver.Takes(Desc::kVariableRateShading)) result.variableRateShading = override.variableRateShading;
  if (resolver.Takes(Desc::kShadingRate)) result.shadingRate = override.shadingRate;

  // Effect files never mark the line width as defined.
  const bool widthIsGiven =
      override.lineWidth > 0 && override.lineWidth != 1 && !(base.protectedMask & Desc::kLineWidth);
  // A width of 2 is taken even without its mask bit, unless the base protects the width. A width
  // of 0 or 1 cannot be told from one left unset, so it needs the bit. The result's masks do not
  // record a width taken without it.
  if (widthIsGiven || resolver.Takes(Desc::kLineWidth)) result.lineWidth = override.lineWidth;
  return result;
}

}  // namespace vRasterizerStructs_Override
