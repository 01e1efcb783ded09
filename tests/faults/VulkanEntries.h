#pragma once

// Changes entries of the table through which the back-end calls Vulkan, once the back-end has started.

#include <sys/mman.h>

#include <atomic>
#include <cstdint>

#include "graphics/vulkan/Vulkan.h"

namespace test {

using VulkanTable = vk::DispatchLoaderDynamic;

/// Has one entry of the table answer `result` whenever `fails` says so.
template <auto entry>
struct Sabotage;

template <class... Arguments, VkResult (*VulkanTable::*entry)(Arguments...)>
struct Sabotage<entry> {
  static void Install(bool (*fails)(), VkResult result) {
    static const auto s_original = VULKAN_HPP_DEFAULT_DISPATCHER.*entry;
    static const auto s_fails = fails;
    static const auto s_result = result;
    VULKAN_HPP_DEFAULT_DISPATCHER.*
        entry = [](Arguments... arguments) { return s_fails() ? s_result : s_original(arguments...); };
  }
};

template <auto... entries>
void SabotageAll(bool (*fails)(), VkResult result) {
  (Sabotage<entries>::Install(fails, result), ...);
}

/// Has vkMapMemory answer success with an address where nothing is mapped whenever `fails` says so, as the software
/// device does when the process has no address space left.
inline void MapNowhereWhen(bool (*fails)()) {
  static const auto s_original = VULKAN_HPP_DEFAULT_DISPATCHER.vkMapMemory;
  static const auto s_fails = fails;
  VULKAN_HPP_DEFAULT_DISPATCHER.vkMapMemory = [](VkDevice device, VkDeviceMemory memory, VkDeviceSize offset,
                                                 VkDeviceSize size, VkMemoryMapFlags flags, void** data) {
    if (!s_fails()) return s_original(device, memory, offset, size, flags, data);
    *data = MAP_FAILED;
    return VK_SUCCESS;
  };
}

/// The Vulkan objects that the back-end has made since `Install` and not yet destroyed. Ray-tracing pipelines are not
/// counted, nor the sets and command buffers that go with their pools. Any thread.
class VulkanObjectCount {
 public:
  static void Install();
  static int64_t Get() { return s_live; }

 private:
  template <auto create, auto destroy>
  static void Count();

  template <auto entry>
  struct Creation;
  template <auto entry>
  struct PipelineCreation;
  template <auto entry>
  struct Destruction;

  static inline std::atomic<int64_t> s_live = 0;
};

template <class... Arguments, VkResult (*VulkanTable::*entry)(Arguments...)>
struct VulkanObjectCount::Creation<entry> {
  static void Install() {
    static const auto s_original = VULKAN_HPP_DEFAULT_DISPATCHER.*entry;
    VULKAN_HPP_DEFAULT_DISPATCHER.*entry = [](Arguments... arguments) {
      const VkResult result = s_original(arguments...);
      if (result == VK_SUCCESS) ++s_live;
      return result;
    };
  }
};

/// Pipelines come several to a call.
template <class Info, VkResult (*VulkanTable::*entry)(VkDevice, VkPipelineCache, uint32_t, const Info*,
                                                       const VkAllocationCallbacks*, VkPipeline*)>
struct VulkanObjectCount::PipelineCreation<entry> {
  static void Install() {
    static const auto s_original = VULKAN_HPP_DEFAULT_DISPATCHER.*entry;
    VULKAN_HPP_DEFAULT_DISPATCHER.*entry = [](VkDevice device, VkPipelineCache cache, uint32_t count, const Info* infos,
                                              const VkAllocationCallbacks* callbacks, VkPipeline* pipelines) {
      const VkResult result = s_original(device, cache, count, infos, callbacks, pipelines);
      if (result == VK_SUCCESS) s_live += count;
      return result;
    };
  }
};

template <class Handle, void (*VulkanTable::*entry)(VkDevice, Handle, const VkAllocationCallbacks*)>
struct VulkanObjectCount::Destruction<entry> {
  static void Install() {
    static const auto s_original = VULKAN_HPP_DEFAULT_DISPATCHER.*entry;
    VULKAN_HPP_DEFAULT_DISPATCHER.*entry = [](VkDevice device, Handle handle, const VkAllocationCallbacks* callbacks) {
      if (handle) --s_live;
      s_original(device, handle, callbacks);
    };
  }
};

template <auto create, auto destroy>
void VulkanObjectCount::Count() {
  // An extension's entries are null without it, and some are asked whether they are.
  if (!(VULKAN_HPP_DEFAULT_DISPATCHER.*create) || !(VULKAN_HPP_DEFAULT_DISPATCHER.*destroy)) return;
  if constexpr (requires { PipelineCreation<create>::Install(); }) {
    PipelineCreation<create>::Install();
  } else {
    Creation<create>::Install();
  }
  Destruction<destroy>::Install();
}

inline void VulkanObjectCount::Install() {
  using T = VulkanTable;
  Count<&T::vkAllocateMemory, &T::vkFreeMemory>();
  Count<&T::vkCreateBuffer, &T::vkDestroyBuffer>();
  Count<&T::vkCreateBufferView, &T::vkDestroyBufferView>();
  Count<&T::vkCreateImage, &T::vkDestroyImage>();
  Count<&T::vkCreateImageView, &T::vkDestroyImageView>();
  Count<&T::vkCreateSampler, &T::vkDestroySampler>();
  Count<&T::vkCreateShaderModule, &T::vkDestroyShaderModule>();
  Count<&T::vkCreateDescriptorSetLayout, &T::vkDestroyDescriptorSetLayout>();
  Count<&T::vkCreateDescriptorPool, &T::vkDestroyDescriptorPool>();
  Count<&T::vkCreatePipelineLayout, &T::vkDestroyPipelineLayout>();
  Count<&T::vkCreateGraphicsPipelines, &T::vkDestroyPipeline>();
  PipelineCreation<&T::vkCreateComputePipelines>::Install();
  Count<&T::vkCreateCommandPool, &T::vkDestroyCommandPool>();
  Count<&T::vkCreateQueryPool, &T::vkDestroyQueryPool>();
  Count<&T::vkCreateSemaphore, &T::vkDestroySemaphore>();
  Count<&T::vkCreateSwapchainKHR, &T::vkDestroySwapchainKHR>();
  Count<&T::vkCreateAccelerationStructureKHR, &T::vkDestroyAccelerationStructureKHR>();
}

}  // namespace test
