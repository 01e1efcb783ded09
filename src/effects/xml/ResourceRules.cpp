/*
 * Fills the resource lists of the effect description as the elements of a document start and end.
 * A start action appends a record and leaves a pointer to it in the shared `EffectReadState`; the
 * actions of child elements write through that pointer, and the end action usually clears it.
 * BUFFER and IMAGE stay open past their end so that later elements still reach them, and a flag
 * tells the next start to let go of them. TYPE, QUALIFIER and OPTION_GRAMMAR pick their target by
 * the records that are open or by the enclosing element.
 */
#include <utility>

#include "effects/xml/ElementActions.h"
#include "effects/xml/Vocabularies.h"
#include "kernel/vFormat.h"

namespace {

using namespace element_actions;
using State = EffectReadState;

// Needs the open record, since its name is read through the old pointer. The exchange closes the
// record before the append, so it is closed even if the append fails.
bool EndConstantBuffer(const ElementEvent& event) {
  return event.state.desc.constantBufferNames.Append(std::exchange(event.state.currentConstantBuffer, nullptr)->name);
}

// In an assignment SAMPLER names a texture; anywhere else it declares one.
bool StartSampler(const ElementEvent& event) {
  // The comparison comes first, so that a SAMPLER in an assignment appends no texture record.
  return event.enclosing == "SAMPLER_ASSIGNMENT" || Begin<&State::currentTexture, &vEffectDesc::textures>(event);
}

// Mirrors the start: in an assignment nothing was opened, so only the text is kept, until the end
// of SAMPLER_ASSIGNMENT pairs it with a sampler state.
bool EndSampler(const ElementEvent& event) {
  if (event.enclosing != "SAMPLER_ASSIGNMENT") return Close<&State::currentTexture>(event);
  event.state.assignedTextureName = event.value.GetString();
  return true;
}

// Parses the text twice: first into a local, only to decide on the warning, then into the open
// record. An open SAMPLER_DECLARATION goes before the texture around it.
bool EndSamplerType(const ElementEvent& event) {
  vEffectSamplerType parsed{};
  const std::string_view text = event.value.GetString();
  if (Failed(ParseSamplerType(text, &parsed))) {
    const vEffectSamplerDeclaration* declaration = event.state.currentSamplerDeclaration;
    const vEffectTextureDesc* texture = event.state.currentTexture;
    const char* near = ParseSamplerType.FindIgnoringCase(text);
    // Read before the second parse, so this is the type from before this element. A texture whose
    // type is still `None` gives null, and the message then says that it is not declared.
    const char* kept = declaration ? GetKeyword(declaration->samplerType)
                       : texture && texture->samplerType != vEffectSamplerType::None ? GetKeyword(texture->samplerType)
                                                                                     : nullptr;
    event.state.warnings.push_back(
        ZUN::Format("SAMPLER_TYPE '%.*s' is no sampler type%s; %s", static_cast<int>(text.size()), text.data(),
                    near ? ZUN::Format(" (names are case-sensitive: \"%s\")", near).c_str() : "",
                    kept ? ZUN::Format("the texture is declared as %s", kept).c_str() : "the texture is not declared"));
  }
  // Told above, with what it means for the texture.
  if (vEffectSamplerDeclaration* declaration = event.state.currentSamplerDeclaration) {
    ParseSamplerType(event.value, &declaration->samplerType);
    return true;
  }
  // With neither a declaration nor a texture open the element is refused, though a bad text has
  // been told by then.
  vEffectTextureDesc* const texture = event.state.currentTexture;
  if (texture) ParseSamplerType(event.value, &texture->samplerType);
  return texture != nullptr;
}

// Stricter than OPTION_GRAMMAR: without an open declaration this one is refused, not ignored.
bool EndSamplerOptionGrammar(const ElementEvent& event) {
  vEffectSamplerDeclaration* const declaration = event.state.currentSamplerDeclaration;
  return declaration && declaration->conditions.Append(event.value.GetVStringArray());
}

template <bool IsBuffer>
bool StartBuffer(const ElementEvent& event) {
  State& state = event.state;
  // An ended BUFFER is still in `currentBuffer`, and `OpenNew` refuses while that is set. For two
  // BUFFERs in a row, the second start finds the flag true, clears both and appends. A buffer
  // started inside one that has not ended finds it false and is refused.
  if (std::exchange(state.bufferHasEnded, false)) state.currentBuffer = nullptr;
  if (!OpenNew(state.desc.buffers, state.currentBuffer)) return false;
  state.currentBuffer->isBuffer = IsBuffer;
  return true;
}

// The name is the element's own text; the rule has no `nameField`, so a NAME child does not reach
// the record. The pointer stays set, which lets an OPTION_GRAMMAR after the element still add its
// conditions.
bool EndBuffer(const ElementEvent& event) {
  event.state.bufferHasEnded = true;
  return Store<&State::currentBuffer, &vEffectBufferDesc::name>(event);
}

/// For the elements that may be named either by their own text or by a NAME child.
void NameFromText(const ElementEvent& event, ZUN::vString& name) {
  if (!event.value.GetString().empty()) name = event.value.GetVString();
}

// Both kinds share one list and one open pointer, so neither can start inside the other; the flag
// alone tells them apart.
template <bool IsUnorderedBuffer>
bool StartStorageBuffer(const ElementEvent& event) {
  if (!Begin<&State::currentUnorderedBuffer, &vEffectDesc::unorderedBuffers>(event)) return false;
  event.state.currentUnorderedBuffer->isUnorderedBuffer = IsUnorderedBuffer;
  return true;
}

bool EndUnorderedBuffer(const ElementEvent& event) {
  // Must run before `Close` clears the pointer. An empty text keeps the name that a NAME child
  // gave.
  NameFromText(event, event.state.currentUnorderedBuffer->name);
  return Close<&State::currentUnorderedBuffer>(event);
}

// A text that cannot be converted stores false here, whereas `Store` would keep the earlier value.
bool EndIsBufferReference(const ElementEvent& event) {
  if (event.state.currentUnorderedBuffer)
    event.state.currentUnorderedBuffer->isBufferReference = ReadOrZero<bool>(event.value);
  return event.state.currentUnorderedBuffer != nullptr;
}

template <bool IsImage>
bool StartImage(const ElementEvent& event) {
  State& state = event.state;
  // The open declaration lives in a list of the current image. Appending another image could move
  // that image, so a new one has to wait until the declaration is closed.
  if (state.currentImageDeclaration) return false;
  if (std::exchange(state.imageHasEnded, false)) state.currentImage = nullptr;
  if (!OpenNew(state.desc.images, state.currentImage)) return false;
  state.currentImage->isImage = IsImage;
  return true;
}

// Leaves `currentImage` set, so a DECLARATION that follows the element still joins this image; the
// flag makes the next image start drop it.
bool EndImage(const ElementEvent& event) {
  NameFromText(event, event.state.currentImage->name);
  event.state.imageHasEnded = true;
  return true;
}

// Without an image the element is accepted but opens nothing, and its children then find no
// declaration. Inside an open declaration it is refused.
bool StartImageDeclaration(const ElementEvent& event) {
  return !event.state.currentImage ||
         OpenNew(event.state.currentImage->declarations, event.state.currentImageDeclaration);
}

// The result of `StoreName` is dropped on purpose of the return value: a FORMAT outside a
// declaration is accepted and ignored.
bool EndFormat(const ElementEvent& event) {
  StoreName<&State::currentImageDeclaration, &vEffectImageDeclaration::format, ParseImageFormat>(event);
  return true;
}

// An open varying goes before an open uniform. The checks on the enclosing element are separate
// from that choice: DECLARATION also reads an image type, and MEMBER stores the text by its
// field's type instead of a vocabulary. Only a MEMBER with no open record is refused.
bool EndType(const ElementEvent& event) {
  State& state = event.state;
  if (state.currentVarying) {
    ParseName<ParseDataType>(event, state.currentVarying->dataType);
  } else if (state.currentUniform) {
    ParseName<ParseDataType>(event, state.currentUniform->desc.type);
  }
  if (event.enclosing == "DECLARATION") {
    StoreName<&State::currentImageDeclaration, &vEffectImageDeclaration::imageType, ParseImageType>(event);
  }
  return event.enclosing != "MEMBER" || Store<&State::currentMember, &vEffectNamePair::second>(event);
}

// Qualifiers gather in a mask, so several QUALIFIER elements add up and a repeated one changes
// nothing.
void AddMemoryQualifier(const ElementEvent& event, uint8_t& qualifiers) {
  constexpr auto kNone = static_cast<vEffectMemoryQualifier>(UINT8_MAX);  // has no name: an unknown one is left out
  vEffectMemoryQualifier qualifier = kNone;
  ParseName<ParseMemoryQualifier>(event, qualifier);
  if (qualifier != kNone) qualifiers |= ToMask(qualifier);
}

// Each group of qualifiers has a slot of its own, and a later one replaces an earlier one only in
// the same slot. `Flat` then `Centroid` keeps both; `Flat` then `Smooth` leaves `Smooth`. An
// unknown name stays `None` and changes no slot.
void SetStreamQualifier(const ElementEvent& event, vEffectStreamDesc& stream) {
  using enum vEffectStreamQualifier;
  vEffectStreamQualifier qualifier = None;
  ParseName<ParseStreamQualifier>(event, qualifier);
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
  if (state.currentUnorderedBuffer) {
    AddMemoryQualifier(event, state.currentUnorderedBuffer->memoryQualifiers);
  } else if (state.currentImageDeclaration) {
    AddMemoryQualifier(event, state.currentImageDeclaration->memoryQualifiers);
  } else if (state.currentVarying) {
    SetStreamQualifier(event, *state.currentVarying);
  } else {
    // Refused, unlike an OPTION_GRAMMAR that finds no record.
    return false;
  }
  return true;
}

// The first open record in this order takes the conditions; null when none of the four is open.
vEffectConditionList* FindOpenConditions(State& state) {
  if (state.currentUnorderedBuffer) return &state.currentUnorderedBuffer->conditions;
  if (state.currentImageDeclaration) return &state.currentImageDeclaration->conditions;
  // Ahead of the buffer, which may only be left open from earlier.
  if (state.currentAccelerationStructure) return &state.currentAccelerationStructure->conditions;
  return state.currentBuffer ? &state.currentBuffer->conditions : nullptr;
}

bool EndOptionGrammar(const ElementEvent& event) {
  vEffectConditionList* const conditions = FindOpenConditions(event.state);
  return !conditions || conditions->Append(event.value.GetVStringArray());
}

// Rules built with `Record` let a NAME child, and STAGES where the type has a `stageMask`, fill
// the record. The plain entries have neither, so such a child of BUFFER or DECLARATION stores
// nothing in it.
constexpr ElementRule kRules[] = {
    Record<&State::currentConstantBuffer>(
        "CONSTANT_BUFFER", Begin<&State::currentConstantBuffer, &vEffectDesc::constantBuffers>, EndConstantBuffer),
    {"NEEDS_OPTION", nullptr, Store<&State::currentConstantBuffer, &vEffectConstantBufferDecl::neededOptions>},
    Record<&State::currentUniform>("UNIFORM", Begin<&State::currentUniform, &vEffectDesc::uniforms>),

    Record<&State::currentTexture>("SAMPLER", StartSampler, EndSampler, ElementRule::Hook::Texture),
    {"EXTERNAL_NAME"},
    {"SAMPLER_TYPE", nullptr, EndSamplerType},
    {"SAMPLER_SECONDARY_TYPE", nullptr,
     StoreName<&State::currentTexture, &vEffectTextureDesc::secondaryType, ParseSecondaryType>},
    {"SAMPLER_DECLARATION",
     BeginIn<&State::currentSamplerDeclaration, &State::currentTexture, &vEffectTextureDesc::declarations>,
     Close<&State::currentSamplerDeclaration>},
    {"SAMPLER_OPTION_GRAMMAR", nullptr, EndSamplerOptionGrammar},
    {"DEPTH_STENCIL_TEXTURE", nullptr,
     StoreName<&State::currentTexture, &vEffectTextureDesc::depthStencilComponent, ParseDepthStencilComponent>},
    {"IS_VARIABLE_SIZE", nullptr, Store<&State::currentTexture, &vEffectTextureDesc::isVariableSize>},

    {"BUFFER", StartBuffer<true>, EndBuffer},
    Record<&State::currentBuffer>("TEXTURE_BUFFER", StartBuffer<false>),

    Record<&State::currentUnorderedBuffer>("UNORDERED_BUFFER", StartStorageBuffer<true>, EndUnorderedBuffer),
    Record<&State::currentUnorderedBuffer>("STRUCTURED_BUFFER", StartStorageBuffer<false>),
    Record<&State::currentMember>(
        "MEMBER", BeginIn<&State::currentMember, &State::currentUnorderedBuffer, &vEffectUnorderedBufferDesc::members>),
    {"INSTANCE_NAME", nullptr, Store<&State::currentUnorderedBuffer, &vEffectUnorderedBufferDesc::instanceName>},
    {"ALIGNMENT_RULES", nullptr,
     StoreName<&State::currentUnorderedBuffer, &vEffectUnorderedBufferDesc::alignmentRules, ParseLayoutQualifier>},
    {"IS_BUFFER_REFERENCE", nullptr, EndIsBufferReference},

    Record<&State::currentImage>("IMAGE", StartImage<true>, EndImage),
    Record<&State::currentImage>("STORAGE_IMAGE", StartImage<false>),
    {"DECLARATION", StartImageDeclaration, Close<&State::currentImageDeclaration>},
    {"FORMAT", nullptr, EndFormat},

    Record<&State::currentAccelerationStructure>(
        "ACCELERATION_STRUCTURE", Begin<&State::currentAccelerationStructure, &vEffectDesc::accelerationStructures>),

    // What these mean depends on the records that are open.
    {"TYPE", nullptr, EndType},
    {"QUALIFIERS"},
    {"QUALIFIER", nullptr, EndQualifier},
    {"OPTION_GRAMMAR", nullptr, EndOptionGrammar},
};

}  // namespace

// The table has static storage, which `FindElementRule` needs because it keeps pointers to the
// rules.
std::span<const ElementRule> GetResourceRules() { return kRules; }
