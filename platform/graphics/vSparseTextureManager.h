#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "graphics/vTexture.h"
#include "kernel/vExport.h"

/// Memory for one read-back of the feedback in which shaders say which mip levels they wanted.
struct vSparsePrepassRequest {
  static constexpr uint32_t kUnitSize = 16;

  uint32_t channel = 0;
  uint32_t deviceIndex = 0;
  void* destination = nullptr;
  uint32_t size = 0;  ///< In units.
};

/// Owns sparse textures, whose mip levels take memory only once they are given contents and read as zero until then,
/// and collects the feedback that tells the host which levels to supply. Any thread.
class VRENDER_API vSparseTextureManager {
 public:
  static constexpr uint32_t kMaxRequests = 4;
  using FeedbackUnit = std::array<uint32_t, vSparsePrepassRequest::kUnitSize / sizeof(uint32_t)>;

  /// Null while no back-end runs, and on a device without sparse residency.
  static vSparseTextureManager* GetInstance();

  /// For single-sampled 2D textures. `vGraphicsCore::UpdateTexture` makes levels resident. Gives 0 on failure.
  void CreateTexture(const vTexture::ResourceDesc& desc, handletd<vTexture>* out);
  void DeleteTexture(handletd<vTexture> texture);
  bool DoesAnyTextureAllocated() const;

  /// Null while `kMaxRequests` are under way.
  vSparsePrepassRequest* GetReadBackRequest(const uint32_t& channel, uint32_t deviceIndex, uint64_t sizeInUnits);
  /// Takes a request back once its data has arrived, which becomes the latest feedback of its device.
  void DisposeReadBackRequest(vSparsePrepassRequest* request);
  std::vector<FeedbackUnit> GetFeedback(uint32_t deviceIndex) const;

 private:
  struct Slot {
    vSparsePrepassRequest request;
    std::vector<FeedbackUnit> data;
    bool busy = false;
  };

  mutable std::mutex m_mutex;
  std::vector<handletd<vTexture>> m_textures;
  std::array<Slot, kMaxRequests> m_slots;
  std::array<std::vector<FeedbackUnit>, kMaxDevices> m_feedback;
};
