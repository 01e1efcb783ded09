#pragma once

#include <cstdint>
#include <memory>

#include "graphics/vulkan/Vulkan.h"

namespace gfx {

/// The Vulkan instance, with the validation layer when asked for.
class Instance {
 public:
  /// Null, after a log line that says what to install, on failure.
  static std::unique_ptr<Instance> Create(bool validation);

  vk::Instance Get() const { return *m_instance; }
  bool HasSurfaces() const { return m_hasSurfaces; }
  bool HasDebugLabels() const { return m_hasDebugLabels; }

  static uint32_t GetValidationMessageCount();

 private:
  vk::UniqueInstance m_instance;
  vk::UniqueDebugUtilsMessengerEXT m_messenger;
  bool m_hasSurfaces = false;
  bool m_hasDebugLabels = false;
};

}  // namespace gfx
