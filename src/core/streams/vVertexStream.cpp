/*
 * Opens vertices for writing and describes their buffers to draw and ray-tracing commands. Lock
 * and LockComponent widen a dirty range, UnlockComponent reports the end of the writes to the
 * derived class, and Prepare runs the derived _Prepare and then empties the range. Recording
 * matches the declaration's attributes to the sources passed in, by stream number.
 */
#include "core/vVertexStream.h"

#include <algorithm>
#include <cstddef>

#include "kernel/vLog.h"
#include "kernel/vString.h"

void* vVertexStream::Lock(uint32_t first, uint32_t count, uint32_t stream) {
  // One range serves all streams: locking vertices 0 to 9 of one stream marks them for the others
  // too.
  m_dirty.Widen(first, count);
  return _Lock(first, count, stream);
}

void vVertexStream::LockComponent(const LockDesc& desc, LockData& data) {
  // Set first, so that each early return leaves null data for the caller to test.
  data.data = nullptr;
  if (!m_declaration) {
    ZUN::LogDefault(ZUN::kLogWarning, "Trying to lock a vertex stream with no vertex declaration");
    return;
  }

  const std::span attributes = m_declaration->GetAttributes();
  const auto attribute = std::ranges::find_if(attributes, [&desc](const vLayout::Attribute& candidate) {
    return candidate.semantic && desc.semantic && ZUN::EqualsIgnoringCase(candidate.semantic, desc.semantic);
  });
  if (attribute == attributes.end()) return;
  if (attribute->format != desc.format) {
    ZUN::LogDefault(ZUN::kLogWarning, "vVertexStream::LockComponent : found semantic %s, but type doesn't match",
                    desc.semantic);
    return;
  }

  // From firstVertex to the end, without wrapping: of 100 vertices, a start of 30 gives 70 and a
  // start of 150 gives 0.
  const uint32_t count = m_vertexCount - std::min(desc.firstVertex, m_vertexCount);
  auto* vertices = static_cast<std::byte*>(Lock(desc.firstVertex, count, attribute->stream));
  data = {.data = vertices ? vertices + attribute->offset : nullptr,
          .stride = _GetVertexSize(attribute->stream),
          .stream = static_cast<uint8_t>(attribute->stream)};
}

void vVertexStream::UnlockComponent(LockData& data) {
  // Has to come before the reset, since data holds the stream number.
  _Unlock(data.stream);
  data = {};
}

bool vVertexStream::Prepare() {
  const bool prepared = _Prepare();
  m_dirty = {};
  return prepared;
}

uint32_t vVertexStream::_GetVertexSize(uint32_t stream) const {
  return m_declaration ? m_declaration->GetVertexSize(stream) : 0;
}

void vVertexStream::_RecordSources(std::span<const Source> sources, vCommandData_Layout& layout,
                                   vCommandData_VertexBuffer* bindings, uint32_t& bindingCount) const {
  bindingCount = 0;
  if (!m_declaration) return;

  for (const vLayout::Attribute& attribute : m_declaration->GetAttributes()) {
    // Attributes in streams 0 and 2 with three sources give 3 bindings; an attribute whose stream
    // has no source is passed over.
    if (attribute.stream < sources.size()) bindingCount = std::max(bindingCount, attribute.stream + 1);
  }
  for (uint32_t stream = 0; stream < bindingCount; ++stream) {
    // A stream that no attribute uses keeps its slot, with an empty source, so that slot and
    // stream numbers agree.
    const Source source = _GetVertexSize(stream) != 0 ? sources[stream] : Source();
    bindings[stream] = {source.buffer, source.offset, static_cast<uint16_t>(source.stride),
                        static_cast<uint8_t>(stream)};
  }
  m_declaration->Record(layout);
}

void vVertexStream::_RecordSources(std::span<const Source> sources, vRTMesh::Desc& mesh) const {
  if (!m_declaration) return;

  mesh.layout = m_declaration->GetDesc();
  mesh.attributeCount = std::min(mesh.layout.attributeCount, vRTMesh::kMaxAttributes);
  for (uint32_t i = 0; i < mesh.attributeCount; ++i) {
    const vLayout::Attribute& attribute = mesh.layout.attributes[i];
    // An attribute without a source keeps its place, since the layout names the entries by position.
    const Source source = attribute.stream < sources.size() ? sources[attribute.stream] : Source();
    // The offset counts from the start of the buffer: a source at 256 and an attribute at 12 give
    // 268.
    mesh.attributes[i] = {.buffer = source.buffer,
                          .offset = source.offset + attribute.offset,
                          .vertexCount = m_vertexCount,
                          .stride = source.stride,
                          .stream = static_cast<uint16_t>(attribute.stream),
                          .format = attribute.format};
    if (vVertexSemantic::IsPosition(attribute.semantic)) mesh.positionIndex = static_cast<uint8_t>(i);
  }
}
