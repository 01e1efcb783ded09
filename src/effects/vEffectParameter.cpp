/*
 * Lists the text names of the effect parameter types, numeric values and resources alike, for the
 * enum map.
 */
#include "effects/vEffectParameter.h"

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vEffectParameter::Type>& names) {
  using enum vEffectParameter::Type;
  // Struct has no name here; vConstantBufferDesc assigns that type itself when it places a user
  // type.
  AddEnumNames(names, {{"Int", Int},
                       {"Bool", Bool},
                       {"Float", Float},
                       {"Float2", Float2},
                       {"Float3", Float3},
                       {"Float4", Float4},
                       {"Float4x4", Float4x4},
                       {"Double4x4", Double4x4},
                       {"Texture", Texture},
                       {"Sampler", Sampler},
                       {"Buffer", Buffer},
                       {"UnorderedBuffer", UnorderedBuffer},
                       {"Image", Image}});
}
