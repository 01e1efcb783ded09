#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "graphics/vConstantsBlock.h"
#include "graphics/vDescriptorSet.h"
#include "graphics/vHandles.h"
#include "graphics/vShader.h"
#include "graphics/vShaderPipeline.h"
#include "kernel/vExport.h"

// The operations of vGraphicsCore on programs and on what they read. The rules in vGraphicsCore.h hold for them too.
namespace vGraphicsCore {

// Shaders and pipelines. Both are always reflected, whatever `introspectionDisabled` says.

/// Compiles at once. On an error it logs the compiler's message and gives handle 0.
VRENDER_API void CreateShader(vxResourceBatch* batch, vShader::Desc&& desc, bool introspectionDisabled,
                              handletd<vShader>* out);
/// As CreateShader for each, into the handle of the same index, their messages in their order. The stages of a client
/// effect compile side by side, so that they take about as long as the longest. `meanwhile`, where given, runs once on
/// the calling thread, while the stages compile where they can compile elsewhere.
VRENDER_API void CreateShaders(vxResourceBatch* batch, std::span<const vShader::Desc> descs, bool introspectionDisabled,
                               std::span<handletd<vShader>> out, const std::function<void()>& meanwhile = {});
VRENDER_API void DeleteShader(vxResourceBatch* batch, handletd<vShader> shader);
/// Readies what compiling a client effect's shaders needs, ahead of the first, without waiting for it. Any thread.
VRENDER_API void PrepareClientShaders();

/// Links the shaders, which need not live on. Varyings are matched by name; one that no stage writes reads as zero,
/// and an attribute that the mesh lacks as (0, 0, 0, 1). A description with hit groups only gives a pipeline that
/// answers binding queries and runs nothing. Of a ray-tracing program, a client's hit group that keeps the pipeline from
/// being made traces as `desc.fallbackHitGroup`, which is told once.
VRENDER_API void CreateShaderPipeline(vxResourceBatch* batch, const vShaderPipeline::Desc& desc,
                                      bool introspectionDisabled, handletd<vShaderPipeline>* out);
VRENDER_API void DeleteShaderPipeline(vxResourceBatch* batch, handletd<vShaderPipeline> pipeline);

// Descriptor sets

VRENDER_API void CreateDescriptorSet(vxResourceBatch* batch, const vDescriptorSet::Desc& desc,
                                     handletd<vDescriptorSet>* out);
VRENDER_API void DeleteDescriptorSet(vxResourceBatch* batch, handletd<vDescriptorSet> set);

// Constants blocks. Frame thread only, except for MapConstantsBlock. All devices share one pool of blocks.

/// The block's contents are undefined until they are written. A size of 0 or above `kMaxSize` gives handle 0.
VRENDER_API void CreateConstantsBlock(vxResourceBatch* batch, const vConstantsBlock::Desc& desc, uint32_t deviceIndex,
                                      handletd<vConstantsBlock>* out);
/// The bytes of one view, to be written before the next commit; null for handle 0. A block that is not per view has
/// the same bytes for both. A persistent block that earlier commits still read should be replaced, not rewritten.
VRENDER_API void* MapConstantsBlock(vxResourceBatch* batch, handletd<vConstantsBlock> block, uint32_t deviceIndex,
                                    uint32_t view);
/// CreateConstantsBlock and MapConstantsBlock of its first view in one, for blocks made and written for every draw.
VRENDER_API void* CreateMappedConstantsBlock(vxResourceBatch* batch, const vConstantsBlock::Desc& desc,
                                             uint32_t deviceIndex, handletd<vConstantsBlock>* out);
/// Has the updater write the block at the next commit, and destroys it then.
VRENDER_API void RegisterConstantsBlockUpdate(vxResourceBatch* batch, handletd<vConstantsBlock> block,
                                              uint32_t deviceIndex, std::unique_ptr<vConstantBufferUpdater> updater);
VRENDER_API void CreateConstantsBlockSet(vxResourceBatch* batch, const vConstantsBlockSet::Desc& desc,
                                         uint32_t deviceIndex, EPipelineType pipelineType,
                                         handletd<vConstantsBlockSet>* out);
/// Releases the persistent blocks among the handles and zeroes those handles. The others and the mask stay.
VRENDER_API void ReleasePersistentConstantsBlockHandles(uint32_t deviceIndex, vConstantsBlockSet::Desc& blocks);
VRENDER_API void ReleasePersistentConstantsBlocks(uint32_t deviceIndex, const vConstantsBlock::PersistentBlock* blocks,
                                                  uint32_t count);
/// The buffer in which all constants blocks lie. Its device address never changes.
VRENDER_API handletd<vBuffer> GetCBHandle();

}  // namespace vGraphicsCore
