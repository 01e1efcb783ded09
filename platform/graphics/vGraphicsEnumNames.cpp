/*
 * Fills the maps that turn names in text into back-end enumeration values. Each specialisation of
 * ZUN::RegisterEnum gets the map of one enumeration and writes nothing else.
 */
#include "graphics/vGraphicsEnumNames.h"

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vBuffer::ClearDesc::Type>& names) {
  using enum vBuffer::ClearDesc::Type;
  AddEnumNames(names, {{"Int", Int}, {"UInt", UInt}, {"Float", Float}});
}

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vImage::Desc::Access>& names) {
  using enum vImage::Desc::Access;
  // Several spellings lead to one value. Nothing here folds case or strips underscores, so a
  // further spelling has to be added to these lists.
  for (const char* name : {"DISABLED", "Disabled", "disabled"}) names[name] = Disabled;
  for (const char* name : {"READ_ONLY", "read_only", "readonly", "READONLY", "readOnly"}) names[name] = ReadOnly;
  for (const char* name : {"READ_WRITE", "read_write", "readwrite", "READWRITE", "readWrite"}) names[name] = ReadWrite;
  for (const char* name : {"WRITE_ONLY", "write_only", "writeonly", "WRITEONLY", "writeOnly"}) names[name] = WriteOnly;
}

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vMemoryBarrier::Type>& names) {
  using enum vMemoryBarrier::Type;
  // The values are bits of a mask, so the results of several names can be combined: "Uniform"
  // gives 4 and "TextureFetch" 8, together 12. None, MultiGPU and All get no name here.
  AddEnumNames(names, {{"ElementArray", ElementArray},
                       {"Uniform", Uniform},
                       {"TextureFetch", TextureFetch},
                       {"ShaderImageAccess", ShaderImageAccess},
                       {"Command", Command},
                       {"PixelBuffer", PixelBuffer},
                       {"TextureUpdate", TextureUpdate},
                       {"BufferUpdate", BufferUpdate},
                       {"Framebuffer", Framebuffer},
                       {"TransformFeedback", TransformFeedback},
                       {"Query", Query},
                       {"AtomicCounter", AtomicCounter},
                       {"UnorderedBuffer", UnorderedBuffer},
                       {"TextureBarrier", TextureBarrier}});
}

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vTexture::Type>& names) {
  using enum vTexture::Type;
  // The text follows the enumerator's own spelling; a new texture type can be given by name only
  // once it has a pair here.
  AddEnumNames(
      names,
      {{"Texture1D", Texture1D}, {"Texture2D", Texture2D}, {"TextureCube", TextureCube}, {"Texture3D", Texture3D}});
}

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vTexture::DepthStencilMode>& names) {
  using enum vTexture::DepthStencilMode;
  AddEnumNames(names, {{"Depth", Depth}, {"Stencil", Stencil}});
}
