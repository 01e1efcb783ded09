/*
 * Fills the rasterizer, depth-stencil, blend and sampler states of the effect description. A state
 * group's start appends a record and sets its defaults; a masked field's start then sets its bit
 * in `definedMask`, and its end stores the value, so that given values can be told from defaults.
 * `GetOpen` leads from a description type to the record that is open, which lets the same
 * templates serve all of them. A blend target is collected apart in `EffectReadState` and copied
 * into its blend state at its end, when its index is known. Sampler fields are stored without
 * masks.
 */
#include <algorithm>

#include "effects/xml/ElementActions.h"
#include "effects/xml/Vocabularies.h"

namespace {

using namespace element_actions;
using State = EffectReadState;
using Raster = vRasterizerState::Desc;
using Depth = vDepthStencilState::Desc;
using Face = vDepthStencilState::Face;
using Blend = vBlendState::Desc;
using Target = vBlendState::RenderTarget;
using Sampler = vSampler::Desc;

/// The open back-end description of that type, or null.
template <class Desc>
Desc* GetOpen(State& state) {
  // Turns a null record into a null description, so that callers need only one check.
  const auto descOf = [](auto* record) { return record ? &record->desc : nullptr; };
  if constexpr (std::is_same_v<Desc, Raster>) return descOf(state.currentRasterizerState);
  if constexpr (std::is_same_v<Desc, Depth>) return descOf(state.currentDepthStencilState);
  if constexpr (std::is_same_v<Desc, Face>) return state.currentStencilFace;
  if constexpr (std::is_same_v<Desc, Blend>) return descOf(state.currentBlendState);
  // Not a pointer into a list, so it is never null: `Mark` and `Set` accept a target's fields even
  // outside TARGET, and the next TARGET start overwrites what they stored.
  if constexpr (std::is_same_v<Desc, Target>) return &state.pendingTarget;
  if constexpr (std::is_same_v<Desc, Sampler>) return descOf(state.currentSamplerState);
}

// Bits are only added. A field given first with protected="1" and then again without it stays
// protected.
template <class Desc>
void MarkFields(Desc& desc, uint32_t fields, bool isProtected) {
  desc.definedMask |= fields;
  if (isProtected) desc.protectedMask |= fields;
}

/// The start of a state field records that it was given, and whether it is protected.
template <class Desc, uint32_t Bit>
bool Mark(const ElementEvent& event) {
  Desc* const desc = GetOpen<Desc>(event.state);
  // For LINE_WIDTH the bit is 0, so neither mask changes, but the check for an open group still
  // applies.
  if (desc) MarkFields(*desc, Bit, event.isProtected);
  return desc != nullptr;
}

// Has no body, as it is used only inside `decltype`. It deduces the class from a member pointer:
// `&Depth::depthFunc` gives `Depth`.
template <class Desc, class Value>
Desc OwnerOf(Value Desc::*);

/// Reads the text into a field: by its type, or as a name of the vocabulary if one is given.
template <auto Field, const auto&... Parse>
bool Set(const ElementEvent& event) {
  auto* const desc = GetOpen<decltype(OwnerOf(Field))>(event.state);
  if (!desc) return false;
  // Without a parser the field's type selects the overload of `Read`. A masked field counts as
  // given even when its text cannot be read, because its bit was set at the start of the element.
  if constexpr (sizeof...(Parse) == 0) {
    Read(event.value, desc->*Field);
  } else {
    (ParseName<Parse>(event, desc->*Field), ...);
  }
  return true;
}

// The description is deduced from `Field`, so the start and the end work on the same one. `Bit` is
// not checked against the field and has to be the one that belongs to it.
template <auto Field, uint32_t Bit, const auto&... Parse>
constexpr ElementRule StateField(std::string_view name) {
  return {name, Mark<decltype(OwnerOf(Field)), Bit>, Set<Field, Parse...>};
}

using element_actions::ReadOrZero;

// For a name that is not known the warning is made from `result`, so it tells the zero value that
// the caller is about to store, not what the field held before.
template <class Value, const auto& Parse>
Value ReadNameOrZero(const ElementEvent& event) {
  Value result{};
  ParseName<Parse>(event, result);
  return result;
}

// Most rasterizer fields are bit-fields, which no member pointer can name. A text that cannot be read stores 0.
#define RASTER_RULE(name, bit, field, read)                               \
  ElementRule {                                                           \
    name, Mark<Raster, Raster::bit>, [](const ElementEvent& event) {      \
      Raster* const desc = GetOpen<Raster>(event.state);                  \
      if (desc) desc->field = static_cast<decltype(Raster::field)>(read); \
      return desc != nullptr;                                             \
    }                                                                     \
  }
/// A field read by its type, and one read as a name of a vocabulary.
#define RASTER_FIELD(name, bit, field, Value) RASTER_RULE(name, bit, field, ReadOrZero<Value>(event.value))
// The parentheses around the call keep the comma between its template arguments from splitting it
// into two macro arguments.
#define RASTER_NAME(name, bit, field, Value, Parse) RASTER_RULE(name, bit, field, (ReadNameOrZero<Value, Parse>(event)))

// Writes `Keep` first, so that an unknown name resets the field instead of leaving an earlier
// value.
vStatus ParseStencilOpOrKeep(const vSAXDefaultBuffer& value, vDepthStencilState::StencilOp* target) {
  *target = vDepthStencilState::StencilOp::Keep;
  // As a plain function this has no `DescribeNear`, so `ParseName` takes the branch that ignores
  // the status and adds no warning itself.
  return ParseStencilOp(value, target);
}

template <auto Open, auto List>
bool StartGroup(const ElementEvent& event) {
  // Has to return before the defaults are set: on a refusal the pointer may still lead to a group
  // that is open, whose values would be lost.
  if (!Begin<Open, List>(event)) return false;
  (event.state.*Open)->desc.SetDefault();
  return true;
}

// The face pointer leads into the group's record, so both are cleared together. Otherwise a later
// face field would write into a group that has ended, or to where it was before the list moved it.
bool EndDepthStencilGroup(const ElementEvent& event) {
  event.state.currentStencilFace = nullptr;
  return Close<&State::currentDepthStencilState>(event);
}

/// A face stays selected until the other one starts or the group ends.
template <auto Field, uint32_t Bit>
bool StartFace(const ElementEvent& event) {
  // Marks the face as a whole in the depth-stencil masks; its fields mark the masks of the face
  // itself. Success also proves that the group is open, which the next line needs.
  if (!Mark<Depth, Bit>(event)) return false;
  // The reset covers the face's masks too, so a repeated FRONT_FACE drops all that the earlier one
  // gave.
  event.state.currentStencilFace = &(event.state.currentDepthStencilState->desc.*Field);
  *event.state.currentStencilFace = Face::Default();
  return true;
}

bool StartTarget(const ElementEvent& event) {
  State& state = event.state;
  if (!Mark<Blend, Blend::kRenderTargets>(event)) return false;
  state.pendingTarget = Target::Default();
  // Stands for no ID yet; `EndTarget` refuses it.
  state.pendingTargetIndex = -1;
  state.pendingTargetProtected = event.isProtected;
  // Protects every field, including those that are not given. `MarkFields` only adds bits, so the
  // field elements cannot undo this.
  if (event.isProtected) state.pendingTarget.protectedMask = Target::kAllFields;
  return true;
}

// Takes any number, since the range is checked in `EndTarget`. A text that cannot be read leaves
// the index as it was.
bool EndTargetId(const ElementEvent& event) {
  Read(event.value, event.state.pendingTargetIndex);
  return true;
}

bool EndTarget(const ElementEvent& event) {
  State& state = event.state;
  Blend* const desc = GetOpen<Blend>(state);
  // The conversion lets one comparison catch negative indices as well: -1 becomes 4294967295,
  // which is past the last target.
  const auto index = static_cast<uint32_t>(state.pendingTargetIndex);
  if (!desc || index >= vBlendState::kMaxRenderTargets) return false;
  // The count covers the highest index given, whatever the order: ID 2 makes it 3, and a later ID
  // 0 leaves it at 3. Targets that are skipped keep what the group's start set.
  desc->renderTargetCount = std::max(desc->renderTargetCount, static_cast<uint8_t>(index + 1));
  // Replaces the whole entry, so a second TARGET with the same ID does not merge with the first.
  desc->renderTargets[index] = state.pendingTarget;
  // The protection comes from the saved flag, because `isProtected` is told at an element's start
  // only.
  MarkFields(*desc, Blend::RenderTargetField(index), state.pendingTargetProtected);
  return true;
}

// `FindElementRule` indexes this table last and looks only at the name, so a name that another
// table already has would not reach its rule here. SAMPLER_STATE opens with plain `Begin`, without
// the call of `SetDefault` that the groups make.
constexpr ElementRule kRules[] = {
    Record<&State::currentRasterizerState>("RAST_STATE_GROUP",
                                           StartGroup<&State::currentRasterizerState, &vEffectDesc::rasterizerStates>),
    RASTER_NAME("FILL_MODE", kFillMode, fillMode, vRasterizerState::FillMode, ParseFillMode),
    RASTER_NAME("CULL_MODE", kCullMode, cullMode, vRasterizerState::CullMode, ParseCullMode),
    RASTER_FIELD("IS_FRONT_CCW", kFrontCCW, frontCCW, bool),
    RASTER_FIELD("DEPTH_BIAS", kDepthBias, depthBias, int32_t),  // whole units, although the field is a float
    StateField<&Raster::depthBiasClamp, Raster::kDepthBiasClamp>("DEPTH_BIAS_CLAMP"),
    StateField<&Raster::depthSlopeFactor, Raster::kDepthSlopeFactor>("DEPTH_SLOPE_FACTOR"),
    RASTER_FIELD("DEPTH_CLIP_ENABLE", kDepthClip, depthClip, bool),
    RASTER_FIELD("SCISSOR_ENABLE", kScissor, scissor, bool),
    RASTER_FIELD("MULTI_SAMPLE_ENABLE", kMultisample, multisample, bool),
    RASTER_FIELD("SAMPLE_SHADING_ENABLE", kSampleShading, sampleShading, bool),
    RASTER_FIELD("VRS_ENABLE", kVariableRateShading, variableRateShading, bool),
    RASTER_NAME("VRS_SHADING_RATE", kShadingRate, shadingRate, vRasterizerState::ShadingRate, ParseShadingRate),
    RASTER_FIELD("ANTI_ALIASED_POLYGON_ENABLE", kPolygonSmooth, polygonSmooth, bool),
    RASTER_FIELD("ANTI_ALIASED_LINE_ENABLE", kLineSmooth, lineSmooth, bool),
    RASTER_FIELD("LINE_STIPPLE_ENABLE", kLineStipple, lineStipple, bool),
    RASTER_FIELD("LINE_STIPPLE_FACTOR", kLineStippleFactor, lineStippleFactor, int32_t),
    RASTER_FIELD("LINE_STIPPLE_PATTERN", kLineStipplePattern, lineStipplePattern, int32_t),
    RASTER_FIELD("REPRESENTATIVE_FRAGMENT_TEST_ENABLE", kRepresentativeFragmentTest, representativeFragmentTest, bool),
    RASTER_FIELD("CONSERVATIVE_RASTERIZATION_ENABLE", kConservative, conservative, bool),
    StateField<&Raster::lineWidth, 0>("LINE_WIDTH"),  // has no mask bit

    Record<&State::currentDepthStencilState>(
        "DST_STATE_GROUP", StartGroup<&State::currentDepthStencilState, &vEffectDesc::depthStencilStates>,
        EndDepthStencilGroup),
    StateField<&Depth::depthTest, Depth::kDepthTest>("DEPTH_ENABLE"),
    StateField<&Depth::depthWrite, Depth::kDepthWrite>("DEPTH_WRITE"),
    StateField<&Depth::depthFunc, Depth::kDepthFunc, ParseCompareFunc>("DEPTH_FUNC"),
    StateField<&Depth::stencilTest, Depth::kStencilTest>("STENCIL_ENABLE"),
    StateField<&Depth::stencilReadMask, Depth::kStencilReadMask>("STENCIL_READ_MASK"),
    StateField<&Depth::stencilRef, Depth::kStencilRef>("STENCIL_REF"),
    {"FRONT_FACE", StartFace<&Depth::frontFace, Depth::kFrontFace>},
    {"BACK_FACE", StartFace<&Depth::backFace, Depth::kBackFace>},
    StateField<&Face::stencilFailOp, Face::kStencilFailOp, ParseStencilOpOrKeep>("STENCIL_FAIL_OP"),
    StateField<&Face::depthFailOp, Face::kDepthFailOp, ParseStencilOpOrKeep>("DEPTH_FAIL_OP"),
    StateField<&Face::passOp, Face::kPassOp, ParseStencilOpOrKeep>("STENCIL_PASS_OP"),
    StateField<&Face::func, Face::kFunc, ParseCompareFunc>("STENCIL_FUNC"),
    StateField<&Face::writeMask, Face::kWriteMask>("STENCIL_WRITE_MASK"),

    Record<&State::currentBlendState>("BLEND_STATE_GROUP",
                                      StartGroup<&State::currentBlendState, &vEffectDesc::blendStates>),
    StateField<&Blend::alphaToCoverage, Blend::kAlphaToCoverage>("ALPHA_TO_COVERAGE"),
    StateField<&Blend::separateBlend, Blend::kSeparateBlend>("SEPARATE_BLEND"),
    {"TARGET", StartTarget, EndTarget},
    {"ID", nullptr, EndTargetId},
    StateField<&Target::colorWriteMask, Target::kColorWriteMask, ParseColorWriteMask>("COLOR_W_MASK"),
    StateField<&Target::blendEnable, Target::kBlendEnable>("BLEND_ENABLE"),
    StateField<&Target::logicOpEnable, Target::kLogicOpEnable>("LOGIC_OP_ENABLE"),
    StateField<&Target::colorSrcFactor, Target::kColorSrcFactor, ParseBlendFactor>("COLOR_SRC_BLEND"),
    StateField<&Target::colorDstFactor, Target::kColorDstFactor, ParseBlendFactor>("COLOR_DST_BLEND"),
    StateField<&Target::colorOp, Target::kColorOp, ParseBlendOp>("COLOR_BLEND_OP"),
    StateField<&Target::alphaSrcFactor, Target::kAlphaSrcFactor, ParseBlendFactor>("ALPHA_SRC_BLEND"),
    StateField<&Target::alphaDstFactor, Target::kAlphaDstFactor, ParseBlendFactor>("ALPHA_DST_BLEND"),
    StateField<&Target::alphaOp, Target::kAlphaOp, ParseBlendOp>("ALPHA_BLEND_OP"),
    StateField<&Target::logicOp, Target::kLogicOp, ParseLogicOp>("LOGIC_OP"),

    Record<&State::currentSamplerState>("SAMPLER_STATE", Begin<&State::currentSamplerState, &vEffectDesc::samplers>),
    {"MIN_FILTER", nullptr, Set<&Sampler::minFilter, ParseFilter>},
    {"MAG_FILTER", nullptr, Set<&Sampler::magFilter, ParseFilter>},
    {"MIP_FILTER", nullptr, Set<&Sampler::mipFilter, ParseFilter>},
    {"MAX_ANISOTROPY", nullptr, Set<&Sampler::maxAnisotropy>},
    {"CMP_FUNC", nullptr, Set<&Sampler::compareFunc, ParseCompareFunc>},
    {"CMP_MODE", nullptr, Set<&Sampler::compareMode, ParseCompareMode>},
    {"WRAP_U", nullptr, Set<&Sampler::wrapU, ParseWrapMode>},
    {"WRAP_V", nullptr, Set<&Sampler::wrapV, ParseWrapMode>},
    {"WRAP_W", nullptr, Set<&Sampler::wrapW, ParseWrapMode>},
    {"BORDER_COLOR", nullptr, Set<&Sampler::borderColor>},
    {"LOD_BIAS", nullptr, Set<&Sampler::lodBias>},
    {"MIN_LOD", nullptr, Set<&Sampler::minLod>},
    {"MAX_LOD", nullptr, Set<&Sampler::maxLod>},
};

#undef RASTER_FIELD

}  // namespace

std::span<const ElementRule> GetStateRules() { return kRules; }
