#pragma once

#include <cstdint>

#include "kernel/vString.h"

/// A shader option by name, with the value that its define takes.
struct vShaderOptionDesc {
  ZUN::vString name;
  uint16_t value = 0;
};
