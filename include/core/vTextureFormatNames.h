#pragma once

#include <map>
#include <string>

#include "graphics/vTextureFormat.h"
#include "kernel/vEnumRegistry.h"
#include "kernel/vExport.h"

/// The name of a format, such as "R8G8B8A8_UNORM"; "Unknown" for a value that has none.
VRENDER_API const char* TextureFormatName(vTextureFormat::Type format);

/// Every format that has a name.
VRENDER_API const std::map<vTextureFormat::Type, std::string>& GetTextureFormatMaps();

namespace ZUN {

template <>
VRENDER_API void RegisterEnum(vEnumMap<vTextureFormat::Type>& names);

/// Sets `name` to the format's name, or to "" for a value that has none.
VRENDER_API void GetStringFromEnum(std::string& name, vTextureFormat::Type format);

}  // namespace ZUN
