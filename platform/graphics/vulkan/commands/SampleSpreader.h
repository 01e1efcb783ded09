#pragma once

#include <map>
#include <string_view>

#include "graphics/vHandles.h"

namespace gfx {

class CommandContext;
struct TextureFormat;
struct Zone;

/// Copies a picture into every sample of a multisampled texture, which no transfer can do. It draws instead.
class SampleSpreader {
 public:
  /// As `CopyZone`, for one slice. A depth-stencil texture gets only the depth.
  bool Spread(CommandContext& context, const Zone& source, const Zone& destination, bool raw);

 private:
  handletd<vShaderPipeline> GetProgram(const TextureFormat& format);

  std::map<std::string_view, handletd<vShaderPipeline>> m_programs;  // by fragment source
};

}  // namespace gfx
