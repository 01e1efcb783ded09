/*
 * Registers the text names of the linear and sRGB colour modes.
 */
#include "scene/vColorMode.h"

template <>
void ZUN::RegisterEnum(ZUN::vEnumMap<vColorMode::Type>& names) {
  AddEnumNames(names, {{"Linear", vColorMode::Linear}, {"SRGB", vColorMode::SRGB}});
}
