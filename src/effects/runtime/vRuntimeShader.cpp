/*
 * Cuts one flat array of resource bindings into adjoining spans, one for each kind of resource,
 * and picks semantic writers by frequency mask. A span starts where the one before it ends, so the
 * array has to be filled in the order textures, images, buffers, unordered buffers, acceleration
 * structures, samplers, with counts to match.
 */
#include "effects/vRuntimeShader.h"

#include "graphics/vCmdGroupManager.h"

namespace {

// With 3 textures and 2 images, the images are elements 3 and 4 and the buffers start at 5. A
// count of zero gives an empty span and moves nothing.
vRuntimeShader::Bindings After(vRuntimeShader::Bindings previous, uint32_t count) {
  return {previous.data() + previous.size(), count};
}

}  // namespace

vRuntimeShader::~vRuntimeShader() { vCmdGroupManager::Delete(stateCommand); }

vRuntimeShader::Bindings vRuntimeShader::GetTextures() const { return {resourceBindings.Data(), textureCount}; }

vRuntimeShader::Bindings vRuntimeShader::GetImages() const { return After(GetTextures(), imageCount); }

vRuntimeShader::Bindings vRuntimeShader::GetBuffers() const { return After(GetImages(), bufferCount); }

vRuntimeShader::Bindings vRuntimeShader::GetUnorderedBuffers() const {
  return After(GetBuffers(), unorderedBufferCount);
}

vRuntimeShader::Bindings vRuntimeShader::GetAccelerationStructures() const {
  return After(GetUnorderedBuffers(), accelerationStructureCount);
}

vRuntimeShader::Bindings vRuntimeShader::GetSamplers() const {
  return After(GetAccelerationStructures(), samplerCount);
}

std::span<const vSemanticWriter> vRuntimeShader::GetWriters(uint32_t frequencyMask) const {
  // Masks that differ by a multiple of `kWriterGroupCount` share a range.
  const WriterRange& range = writerGroups[frequencyMask % kWriterGroupCount];
  return {semanticWriters.Data() + range.first, range.count};
}
