/*
 * Compares resource descriptions and registers the spellings of their type, context and size-mode
 * enums. The type decides which of the per-type parts takes part in a comparison.
 */
#include "passes/vPassSystemResourceDesc.h"

bool vPassSystemResourceDesc::operator==(const vPassSystemResourceDesc& other) const {
  if (name != other.name || type != other.type || context != other.context) return false;
  // Parts that belong to other types are ignored, whatever they hold. Types without a case, such
  // as Image, are equal once name, type and context match.
  switch (type) {
    case EType::Texture:
      // Compared field by field so that "Sky.dds" equals "sky.DDS". A field added to Texture has
      // to be added here by hand.
      return texture.access == other.texture.access && texture.generateMips == other.texture.generateMips &&
             ZUN::EqualsIgnoringCase(texture.file, other.texture.file);
    case EType::RenderTarget: return renderTarget == other.renderTarget;
    case EType::UnorderedBuffer: return unorderedBuffer == other.unorderedBuffer;
    case EType::TextureBuffer: return textureBuffer == other.textureBuffer;
    default: return true;
  }
}

// Unknown gets no name here.
template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vPassSystemResourceDesc::EType>& names) {
  using enum vPassSystemResourceDesc::EType;
  AddEnumNames(names, {{"Texture", Texture},
                       {"RenderTarget", RenderTarget},
                       {"UnorderedBuffer", UnorderedBuffer},
                       {"TextureBuffer", TextureBuffer},
                       {"Image", Image},
                       {"AS", AS}});
}

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vPassSystemResourceDesc::EContext>& names) {
  using enum vPassSystemResourceDesc::EContext;
  AddEnumNames(names, {{"Global", Global},
                       {"PassSystemRuntimePersistent", PassSystemRuntimePersistent},
                       {"BackBufferPersistent", BackBufferPersistent},
                       {"BackBufferTemporary", BackBufferTemporary},
                       {"SharedTemporary", SharedTemporary}});
}

// TellSizeMistakes quotes "ScaleParent" and "FixedSize" in a message, so a change of spelling has
// to be made there too.
template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vPassSystemResourceDesc::ESize>& names) {
  using enum vPassSystemResourceDesc::ESize;
  AddEnumNames(names, {{"FixedSize", FixedSize},
                       {"ScaleParent", ScaleParent},
                       {"NearestPowerOf2", NearestPowerOf2},
                       {"GreaterPowerOf2", GreaterPowerOf2}});
}
