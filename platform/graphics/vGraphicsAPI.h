#pragma once

#include <cstdint>

enum class EGraphicsAPI : uint32_t { Vulkan = 1, OpenGL = 2 };

/// What a run of commands renders. A push context starts in `Color`.
enum class ERenderMode : uint8_t { Color, Picking, Shadow };
