/*
 * Fills the techniques, their passes and what the passes hold, and serves the NAME and STAGES
 * children of all three tables. Those two look up the rule of the enclosing element and write
 * through its field accessors. Parts that arrive as separate elements wait in `EffectReadState`: a
 * sampler assignment joins its two names at its end, and a stream gathers its varyings and its
 * link. When the stream ends, its varyings are entered into the open pass for the stages that the
 * link names.
 */
#include "effects/xml/ElementActions.h"
#include "effects/xml/Vocabularies.h"
#include "kernel/vFormat.h"

namespace {

using namespace element_actions;
using State = EffectReadState;
using Stage = vShader::Stage;
using Hook = ElementRule::Hook;

// The arrays of a pass are indexed with `vShader::Index`, so both counts have to agree.
static_assert(vEffectPass::kStageCount == vShader::kStageCount);

/// In the order of `ParseStageLink`. "Render" links nothing.
constexpr StreamLink kStreamLinks[] = {
    {std::nullopt, Stage::Vertex},
    {Stage::Vertex, Stage::Fragment},
    {Stage::Geometry, Stage::Fragment},
    {Stage::Fragment, std::nullopt},
    {std::nullopt, std::nullopt},
    {Stage::Vertex, Stage::TessControl},
    {Stage::Vertex, Stage::Geometry},
    {Stage::TessControl, Stage::TessEvaluation},
    {Stage::TessEvaluation, Stage::Fragment},
};

// The enclosing element decides where the name goes: in UNIFORM to the uniform's `name`, in MEMBER
// to `first` of the pair. If that element has no rule, no `nameField` or no open record, the text
// is accepted and dropped.
bool EndName(const ElementEvent& event) {
  const ElementRule* const parent = FindElementRule(event.enclosing);
  ZUN::vString* const name = parent && parent->nameField ? parent->nameField(event.state) : nullptr;
  if (name) *name = event.value.GetVString();
  return true;
}

// Stricter than NAME in one case: a SAMPLER with no open texture, as inside SAMPLER_ASSIGNMENT,
// refuses it.
bool EndDeclareName(const ElementEvent& event) {
  return (event.enclosing != "SAMPLER" || event.state.currentTexture) && EndName(event);
}

/// The first name of a resource's list of stages that names none, after which the list ends.
void TellUnknownStage(const ElementEvent& event) {
  // Parses the words one by one to find the one to tell; `EndStages` calls this only after the
  // list as a whole has failed.
  for (const ZUN::vString& name : event.value.GetVStringArray()) {
    uint32_t stage = 0;
    if (Succeeded(ParseStage(name.View(), &stage))) continue;
    event.state.warnings.push_back(
        ZUN::Format("STAGES '%s' is none of the names that it takes%s; the list ends before it", name.GetString(),
                    ParseStage.DescribeNear(name.View()).c_str()));
    return;
  }
}

/// A list of stages in a resource, and the name of a link anywhere else.
bool EndStages(const ElementEvent& event) {
  if (const ElementRule* parent = FindElementRule(event.enclosing); parent && parent->stageMaskField) {
    uint32_t* const mask = parent->stageMaskField(event.state);
    // A mask is null while its record is not open. Neither that nor a bad list refuses the
    // element; the latter only adds a warning.
    if (mask && Failed(ParseStageMask(event.value, mask))) TellUnknownStage(event);
    return true;
  }
  size_t index = 0;
  if (Failed(ParseStageLink(event.value, &index))) return false;
  const StreamLink& link = kStreamLinks[index];
  // Refuses "Render", whose row is empty on both sides, before it can replace a link set earlier.
  if (!link.producer && !link.consumer) return false;
  event.state.link = link;
  return true;
}

/// The end of a technique may add state groups.
bool StartTechnique(const ElementEvent& event) {
  // The check for a state group comes first because `Begin` appends: a refused technique then
  // leaves no record behind.
  return !event.state.HasOpenStateGroup() && Begin<&State::currentTechnique, &vEffectDesc::techniques>(event);
}

// The three kinds of pass share one list and one open pointer, so a pass inside another is
// refused.
constexpr ElementRule Pass(std::string_view name, Hook hook) {
  return Record<&State::currentPass>(name,
                                     BeginIn<&State::currentPass, &State::currentTechnique, &vEffectTechnique::passes>,
                                     Close<&State::currentPass>, hook);
}

template <Stage TheStage>
bool StoreSources(const ElementEvent& event) {
  // `Store` takes a member pointer, which cannot name a single element of an array; hence the
  // index by stage.
  if (event.state.currentPass) Read(event.value, event.state.currentPass->stageShaders[vShader::Index(TheStage)]);
  return event.state.currentPass != nullptr;
}

bool EndStates(const ElementEvent& event) {
  event.state.assignedSamplerState = event.value.GetString();
  return true;
}

// Pairs the names only at the end, so SAMPLER and STATES may come in either order. A texture
// assigned again in the same pass takes the later sampler state.
bool EndSamplerAssignment(const ElementEvent& event) {
  State& state = event.state;
  if (state.currentPass) state.currentPass->textureSamplers[state.assignedTextureName] = state.assignedSamplerState;
  return state.currentPass != nullptr;
}

/// The end of a stream frees the collected values.
bool StartStream(const ElementEvent& event) { return event.state.currentVarying == nullptr; }

bool EndStream(const ElementEvent& event) {
  State& state = event.state;
  if (!state.currentPass) return false;
  // Without a STAGES child both sides are empty, and the varyings are entered nowhere.
  const auto [producer, consumer] = state.link;
  for (vEffectStreamDesc& value : state.pendingVaryings) {
    // Reuses the one value for every stage, so both flags are set anew before each append.
    const auto enter = [&](Stage stage, bool isOutput, bool geometryPassThrough) {
      value.isOutput = isOutput;
      value.geometryPassThrough = geometryPassThrough;
      state.currentPass->streams[vShader::Index(stage)].Append(value);
    };
    if (producer) enter(*producer, true, false);
    if (consumer) enter(*consumer, false, false);
    // A vertex-to-fragment link makes three entries for each varying: a vertex output, a fragment
    // input, and a geometry input marked as passed through, which serves a geometry stage placed
    // between the two.
    if (producer == Stage::Vertex && consumer == Stage::Fragment) enter(Stage::Geometry, false, true);
  }
  state.pendingVaryings.Clear();
  // Keeps the next stream from inheriting this link.
  state.link = {};
  return true;
}

// Goes to a pending list, not to the pass, because the stages may become known only later in the
// stream.
bool StartVarying(const ElementEvent& event) {
  return OpenNew(event.state.pendingVaryings, event.state.currentVarying);
}

// Read as signed and then converted, so -1 is stored as 4294967295; a text that cannot be read
// stores 0.
bool EndLocation(const ElementEvent& event) {
  if (event.state.currentVarying)
    event.state.currentVarying->location = static_cast<uint32_t>(ReadOrZero<int32_t>(event.value));
  return event.state.currentVarying != nullptr;
}

// Keeps the low 16 bits: 65537 is stored as 1. Outside a shader option the element is accepted and
// ignored.
bool EndOptionValue(const ElementEvent& event) {
  if (event.state.currentShaderOption)
    event.state.currentShaderOption->value = static_cast<uint16_t>(ReadOrZero<int32_t>(event.value));
  return true;
}

bool EndAttribute(const ElementEvent& event) {
  if (!event.state.currentPass) return false;
  vEffectPass::Attribute attribute{};
  // Each known attribute adds the bit of its number, so number 3 adds 8 and a repeat changes
  // nothing. An unknown one is accepted without a bit.
  if (Succeeded(ParseVertexAttribute(event.value, &attribute))) {
    event.state.currentPass->attributeMask |= 1u << static_cast<uint32_t>(attribute);
  }
  return true;
}

// Entries with only a name are containers that accept and do nothing. HIT_GROUP opens no record
// either: it only requires a pass, and the stages inside it store straight into that pass.
constexpr ElementRule kRules[] = {
    // A root's end is refused, which counts only when the element is not the document's root.
    {"EFFECT", nullptr, Refuse},
    {"SCENE_EFFECT", nullptr, Refuse},
    {"SAMPLER_DECLARATIONS", nullptr, Refuse},
    {"PQOVA", Refuse, Refuse},
    {"SHADER", nullptr, Refuse},

    {"NAME", nullptr, EndName},
    {"DECLARE_NAME", nullptr, EndDeclareName},
    {"STAGES", nullptr, EndStages},

    Record<&State::currentTechnique>("TECHNIQUE", StartTechnique, Close<&State::currentTechnique>, Hook::Technique),
    Pass("PASS", Hook::Pass),
    Pass("COMPUTE_PASS", Hook::Pass),
    Pass("RAYTRACING_PASS", Hook::RayTracingPass),
    {"RASTERIZER_STATE", nullptr, Store<&State::currentPass, &vEffectPass::rasterizerState>},
    {"DEPTH_STENCIL_STATE", nullptr, Store<&State::currentPass, &vEffectPass::depthStencilState>},
    {"BLEND_STATE", nullptr, Store<&State::currentPass, &vEffectPass::blendState>},
    {"LOGZ_ACTIVATION", nullptr, Store<&State::currentPass, &vEffectPass::logzActivation>},

    {"COMMONS", nullptr, Store<&State::currentPass, &vEffectPass::commonShaders>},
    {"VERTEX_STAGE", nullptr, StoreSources<Stage::Vertex>},
    {"FRAGMENT_STAGE", nullptr, StoreSources<Stage::Fragment>},
    {"GEOMETRY_STAGE", nullptr, StoreSources<Stage::Geometry>},
    {"TESS_CONTROL_STAGE", nullptr, StoreSources<Stage::TessControl>},
    {"TESS_EVALUATION_STAGE", nullptr, StoreSources<Stage::TessEvaluation>},
    {"COMPUTE_STAGE", nullptr, StoreSources<Stage::Compute>},
    {"RAYGEN_STAGE", nullptr, StoreSources<Stage::RayGeneration>},
    {"MISS_STAGE", nullptr, StoreSources<Stage::Miss>},
    {"HIT_GROUP", Require<&State::currentPass>},
    {"ANY_HIT_STAGE", nullptr, StoreSources<Stage::AnyHit>},
    {"CLOSEST_HIT_STAGE", nullptr, StoreSources<Stage::ClosestHit>},
    {"INTERSECTION_STAGE", nullptr, StoreSources<Stage::Intersection>},

    {"SAMPLER_ASSIGNMENT_LIST"},
    {"SAMPLER_ASSIGNMENT", nullptr, EndSamplerAssignment},
    {"STATES", nullptr, EndStates},

    {"STREAMS"},
    {"STREAM", StartStream, EndStream},
    Record<&State::currentVarying>("VARYING", StartVarying),
    {"OPTION", nullptr, Store<&State::currentVarying, &vEffectStreamDesc::option>},
    {"LOCATION", nullptr, EndLocation},

    {"SHADER_OPTIONS"},
    Record<&State::currentShaderOption>(
        "SHADER_OPTION", BeginIn<&State::currentShaderOption, &State::currentPass, &vEffectPass::defines>),
    {"OPTION_VALUE", nullptr, EndOptionValue},

    {"ATTRIBUTES"},
    {"ATTRIBUTE", nullptr, EndAttribute},
};

}  // namespace

std::span<const ElementRule> GetTechniqueRules() { return kRules; }
