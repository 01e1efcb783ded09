#include <utility>

#include "effects/xml/ElementActions.h"
#include "effects/xml/Vocabularies.h"

namespace {

using namespace element_actions;
using State = EffectReadState;

bool EndConstantBuffer(const ElementEvent& event) {
  return event.state.desc.constantBufferNames.Append(std::exchange(event.state.constantBuffer, nullptr)->name);
}

// In an assignment SAMPLER names a texture; anywhere else it declares one.
bool StartSampler(const ElementEvent& event) {
  return event.enclosing == "SAMPLER_ASSIGNMENT" || Begin<&State::texture, &vEffectDesc::textures>(event);
}

bool EndSampler(const ElementEvent& event) {
  if (event.enclosing != "SAMPLER_ASSIGNMENT") return Close<&State::texture>(event);
  event.state.assignedTextureName = event.value.GetString();
  return true;
}

bool EndSamplerType(const ElementEvent& event) {
  return StoreName<&State::samplerDeclaration, &vEffectSamplerDeclaration::samplerType, ParseSamplerType>(event) ||
         StoreName<&State::texture, &vEffectTextureDesc::samplerType, ParseSamplerType>(event);
}

bool EndSamplerOptionGrammar(const ElementEvent& event) {
  vEffectSamplerDeclaration* const declaration = event.state.samplerDeclaration;
  return declaration && declaration->conditions.Append(event.value.GetVStringArray());
}

template <bool IsBuffer>
bool StartBuffer(const ElementEvent& event) {
  State& state = event.state;
  if (std::exchange(state.bufferHasEnded, false)) state.buffer = nullptr;
  if (!OpenNew(state.desc.buffers, state.buffer)) return false;
  state.buffer->isBuffer = IsBuffer;
  return true;
}

bool EndBuffer(const ElementEvent& event) {
  event.state.bufferHasEnded = true;
  return Store<&State::buffer, &vEffectBufferDesc::name>(event);
}

/// For the elements that may be named either by their own text or by a NAME child.
void NameFromText(const ElementEvent& event, ZUN::vString& name) {
  if (!event.value.GetString().empty()) name = event.value.GetVString();
}

template <bool IsUnorderedBuffer>
bool StartStorageBuffer(const ElementEvent& event) {
  if (!Begin<&State::unorderedBuffer, &vEffectDesc::unorderedBuffers>(event)) return false;
  event.state.unorderedBuffer->isUnorderedBuffer = IsUnorderedBuffer;
  return true;
}

bool EndUnorderedBuffer(const ElementEvent& event) {
  NameFromText(event, event.state.unorderedBuffer->name);
  return Close<&State::unorderedBuffer>(event);
}

bool EndIsBufferReference(const ElementEvent& event) {
  if (event.state.unorderedBuffer) event.state.unorderedBuffer->isBufferReference = ReadOrZero<bool>(event.value);
  return event.state.unorderedBuffer != nullptr;
}

template <bool IsImage>
bool StartImage(const ElementEvent& event) {
  State& state = event.state;
  if (state.imageDeclaration) return false;
  if (std::exchange(state.imageHasEnded, false)) state.image = nullptr;
  if (!OpenNew(state.desc.images, state.image)) return false;
  state.image->isImage = IsImage;
  return true;
}

bool EndImage(const ElementEvent& event) {
  NameFromText(event, event.state.image->name);
  event.state.imageHasEnded = true;
  return true;
}

bool StartImageDeclaration(const ElementEvent& event) {
  return !event.state.image || OpenNew(event.state.image->declarations, event.state.imageDeclaration);
}

bool EndFormat(const ElementEvent& event) {
  StoreName<&State::imageDeclaration, &vEffectImageDeclaration::format, ParseImageFormat>(event);
  return true;
}

bool EndType(const ElementEvent& event) {
  State& state = event.state;
  if (state.varying) {
    ParseDataType(event.value, &state.varying->dataType);
  } else if (state.uniform) {
    ParseDataType(event.value, &state.uniform->desc.type);
  }
  if (event.enclosing == "DECLARATION") {
    StoreName<&State::imageDeclaration, &vEffectImageDeclaration::imageType, ParseImageType>(event);
  }
  return event.enclosing != "MEMBER" || Store<&State::member, &vEffectNamePair::second>(event);
}

void AddMemoryQualifier(const vSAXDefaultBuffer& value, uint8_t& qualifiers) {
  vEffectMemoryQualifier qualifier{};
  if (Succeeded(ParseMemoryQualifier(value, &qualifier))) qualifiers |= ToMask(qualifier);
}

void SetStreamQualifier(const vSAXDefaultBuffer& value, vEffectStreamDesc& stream) {
  using enum vEffectStreamQualifier;
  vEffectStreamQualifier qualifier = None;
  ParseStreamQualifier(value, &qualifier);
  switch (qualifier) {
    case Smooth:
    case Flat:
    case NoPerspective: stream.interpolation = qualifier; break;
    case Invariant: stream.invariant = qualifier; break;
    case Centroid: stream.centroid = qualifier; break;
    case Passthrough: stream.passthrough = qualifier; break;
    case None: break;
  }
}

bool EndQualifier(const ElementEvent& event) {
  State& state = event.state;
  if (state.unorderedBuffer) {
    AddMemoryQualifier(event.value, state.unorderedBuffer->memoryQualifiers);
  } else if (state.imageDeclaration) {
    AddMemoryQualifier(event.value, state.imageDeclaration->memoryQualifiers);
  } else if (state.varying) {
    SetStreamQualifier(event.value, *state.varying);
  } else {
    return false;
  }
  return true;
}

vEffectConditionList* FindOpenConditions(State& state) {
  if (state.unorderedBuffer) return &state.unorderedBuffer->conditions;
  if (state.imageDeclaration) return &state.imageDeclaration->conditions;
  // Ahead of the buffer, which may only be left open from earlier.
  if (state.accelerationStructure) return &state.accelerationStructure->conditions;
  return state.buffer ? &state.buffer->conditions : nullptr;
}

bool EndOptionGrammar(const ElementEvent& event) {
  vEffectConditionList* const conditions = FindOpenConditions(event.state);
  return !conditions || conditions->Append(event.value.GetVStringArray());
}

constexpr ElementRule kRules[] = {
    Record<&State::constantBuffer>("CONSTANT_BUFFER", Begin<&State::constantBuffer, &vEffectDesc::constantBuffers>,
                                   EndConstantBuffer),
    {"NEEDS_OPTION", nullptr, Store<&State::constantBuffer, &vEffectConstantBufferDecl::neededOptions>},
    Record<&State::uniform>("UNIFORM", Begin<&State::uniform, &vEffectDesc::uniforms>),

    Record<&State::texture>("SAMPLER", StartSampler, EndSampler, ElementRule::Hook::Texture),
    {"EXTERNAL_NAME"},
    {"SAMPLER_TYPE", nullptr, EndSamplerType},
    {"SAMPLER_SECONDARY_TYPE", nullptr,
     StoreName<&State::texture, &vEffectTextureDesc::secondaryType, ParseSecondaryType>},
    {"SAMPLER_DECLARATION", BeginIn<&State::samplerDeclaration, &State::texture, &vEffectTextureDesc::declarations>,
     Close<&State::samplerDeclaration>},
    {"SAMPLER_OPTION_GRAMMAR", nullptr, EndSamplerOptionGrammar},
    {"DEPTH_STENCIL_TEXTURE", nullptr,
     StoreName<&State::texture, &vEffectTextureDesc::depthStencilComponent, ParseDepthStencilComponent>},
    {"IS_VARIABLE_SIZE", nullptr, Store<&State::texture, &vEffectTextureDesc::isVariableSize>},

    {"BUFFER", StartBuffer<true>, EndBuffer},
    Record<&State::buffer>("TEXTURE_BUFFER", StartBuffer<false>),

    Record<&State::unorderedBuffer>("UNORDERED_BUFFER", StartStorageBuffer<true>, EndUnorderedBuffer),
    Record<&State::unorderedBuffer>("STRUCTURED_BUFFER", StartStorageBuffer<false>),
    Record<&State::member>("MEMBER",
                           BeginIn<&State::member, &State::unorderedBuffer, &vEffectUnorderedBufferDesc::members>),
    {"INSTANCE_NAME", nullptr, Store<&State::unorderedBuffer, &vEffectUnorderedBufferDesc::instanceName>},
    {"ALIGNMENT_RULES", nullptr,
     StoreName<&State::unorderedBuffer, &vEffectUnorderedBufferDesc::alignmentRules, ParseLayoutQualifier>},
    {"IS_BUFFER_REFERENCE", nullptr, EndIsBufferReference},

    Record<&State::image>("IMAGE", StartImage<true>, EndImage),
    Record<&State::image>("STORAGE_IMAGE", StartImage<false>),
    {"DECLARATION", StartImageDeclaration, Close<&State::imageDeclaration>},
    {"FORMAT", nullptr, EndFormat},

    Record<&State::accelerationStructure>("ACCELERATION_STRUCTURE",
                                          Begin<&State::accelerationStructure, &vEffectDesc::accelerationStructures>),

    // What these mean depends on the records that are open.
    {"TYPE", nullptr, EndType},
    {"QUALIFIERS"},
    {"QUALIFIER", nullptr, EndQualifier},
    {"OPTION_GRAMMAR", nullptr, EndOptionGrammar},
};

}  // namespace

std::span<const ElementRule> GetResourceRules() { return kRules; }
