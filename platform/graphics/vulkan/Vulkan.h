#pragma once

// The one place that includes Vulkan. It is also the back-end's precompiled header.

#define VULKAN_HPP_DISPATCH_LOADER_DYNAMIC 1
#define VULKAN_HPP_ENABLE_DYNAMIC_LOADER_TOOL 0
#define VULKAN_HPP_NO_EXCEPTIONS
#define VULKAN_HPP_NO_SPACESHIP_OPERATOR
#define VULKAN_HPP_NO_TO_STRING
#define VULKAN_HPP_ASSERT_ON_RESULT(expression) static_cast<void>(sizeof(expression))

#include <utility>
#include <vulkan/vulkan.hpp>

namespace gfx {

/// Logs a failure as "could not <action>", and returns whether the call succeeded.
bool Check(vk::Result result, const char* action);

/// The call's value; an empty one, after a log line, when it failed.
template <class Value>
Value Checked(vk::ResultValue<Value>&& outcome, const char* action) {
  return Check(outcome.result, action) ? std::move(outcome.value) : Value{};
}

}  // namespace gfx
