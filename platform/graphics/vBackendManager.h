#pragma once

#include <cstdint>
#include <functional>

#include "graphics/vGraphicsAPI.h"
#include "kernel/vExport.h"

/// Starts and stops the graphics back-end. The host starts it before the engine and stops it after the engine, both
/// on the frame thread and while no other thread uses it.
class VRENDER_API vBackendManager {
 public:
  struct Options {
    /// Runs under the Vulkan validation layer, with synchronization validation, and logs its messages.
    /// VRENDER_VALIDATION=1 in the environment does the same.
    bool validation = false;
  };

  /// Uses of the back-end that a build could route to another graphics API.
  enum class Feature : uint32_t { Rendering = 0, RayTracing = 1, HMD = 2 };

  /// What the back-end holds now, for finding leaks.
  struct Statistics {
    uint32_t objects = 0;            ///< Of all kinds that handles name, deleted ones included until they are freed.
    uint32_t memoryAllocations = 0;  ///< Of device memory, each shared by many buffers and textures.
    uint64_t memoryInUse = 0;        ///< Bytes of them that buffers and textures occupy.

    bool operator==(const Statistics&) const = default;
  };

  /// Takes a discrete GPU first and a software device last; VRENDER_DEVICE, an index or a part of a device's name,
  /// overrides the choice. False, with a message that says what is lacking, when no device will do.
  static bool Initialize(const Options& options);
  static bool Initialize() { return Initialize(Options{}); }
  /// Completes pending read-backs and frees whatever objects are left.
  static void Terminate();

  static bool IsAPIForFeature(Feature feature, EGraphicsAPI api);

  /// The callback runs whenever a back-end has started, so that what was built for an earlier one can be rebuilt.
  static void RegisterCallback(std::function<void()> onStarted);
  /// The callback runs at the end of every commit, on the frame thread and without the back-end's lock: for what must
  /// wait until the commands recorded before it have been handed to the device.
  static void RegisterCommitCallback(std::function<void()> onCommitted);

  static Statistics GetStatistics();
  /// The draw commands that reached the device in the last commit that had any.
  static uint32_t GetDrawCount();
  /// Warnings and errors of the validation layer since the process began.
  static uint32_t GetValidationMessageCount();
};
