#pragma once

#include <cstdint>
#include <vector>

#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHash.h"
#include "kernel/vTVec.h"
#include "passes/vAutoFrameBuffer.h"

struct vExecuteContext;

/// The resources and automatic frame buffers of one pass. The pass declares them when it is created; they are resolved
/// into its execute context before each of its preparations. Used under the pass resource manager's lock.
class VRENDER_API vPassResources {
 public:
  /// Back-buffer names and repeats are left out. The pass may write what it adds.
  void AddResource(uint32_t id);
  /// The same for a resource that the pass only reads, unless it adds it otherwise too.
  void AddReadResource(uint32_t id);
  bool OnlyReads(uint32_t id) const;
  /// Declares the attachments too. Returns the index for vPushContext::BindAutoFramebuffer. `where` names the pass in
  /// messages.
  uint32_t AddFramebuffer(const vAutoFrameBuffer::Desc& desc, const char* where = nullptr);

  const vArray<uint32_t>& GetResourceIds() const { return m_resourceIds; }
  /// Those of the automatic frame buffers, in the order in which they were added.
  std::vector<vAutoFrameBuffer::Desc> GetFramebufferDescs() const;

  /// Fills the context's resources and automatic frame buffers, and the target fields of its pass description.
  /// A resource that cannot be had is left out. `passName` is for messages.
  void Prepare(vExecuteContext& context, const char* passName = "") const;

 private:
  struct FBResource {
    vAutoFrameBuffer::Desc desc;
    uint32_t backBufferMask = 0;  ///< bit n: an attachment is the back buffer of stereo type n
    vCommandData_ClearCurrentFBO clear{};
  };

  void _PrepareAutoFrameBuffer(vExecuteContext& context, uint32_t index, handletd<vFrameBuffer> backBuffer,
                               ZUN::vTVec2<int> backBufferSize, const char* passName) const;

  enum Access : uint8_t { kRead = 1, kWritten = 2 };
  void _Add(uint32_t id, Access access);

  vArray<FBResource> m_framebuffers;
  vArray<uint32_t> m_resourceIds;            // in the order in which they were added
  ZUN::vHash<uint32_t, uint8_t> m_accesses;  // of each of `m_resourceIds`: Access bits
};
