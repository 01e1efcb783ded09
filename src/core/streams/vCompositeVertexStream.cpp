/*
 * Presents several vertex streams as one by placing their bindings one after another. Sub-streams
 * are added in order with AddStream, and that order fixes the stream numbers that this stream's
 * own declaration must use. If the first has two bindings, stream 0 of the second becomes stream
 * 2. The vertex data stays with the sub-streams; only the layout comes from here.
 */
#include "core/vCompositeVertexStream.h"

#include <algorithm>
#include <new>

namespace {

/// The bindings of one sub-stream, numbered from 0. Each points at the sub-stream's first vertex itself, since the
/// sub-streams may begin at different vertices of their buffers.
struct SubBindings {
  explicit SubBindings(const vVertexStream& stream) {
    vCommandData_Layout unusedLayout;
    stream.Record(unusedLayout, bindings.data(), count);
    for (vCommandData_VertexBuffer& binding : std::span(bindings).first(count)) {
      // A start vertex of 100 with a stride of 32 adds 3200 bytes. One draw has a single start
      // vertex for all bindings, so each sub-stream's own start must go into its offsets.
      binding.offset += stream.StartVertexOffset() * binding.stride;
    }
  }

  std::array<vCommandData_VertexBuffer, vVertexStream::kMaxBindings> bindings{};
  uint32_t count = 0;
};

bool HasPositionAt(const vVertexDeclaration& declaration, uint32_t stream, uint32_t offset) {
  return std::ranges::any_of(declaration.GetAttributes(), [=](const vLayout::Attribute& attribute) {
    return attribute.stream == stream && attribute.offset == offset && vVertexSemantic::IsPosition(attribute.semantic);
  });
}

}  // namespace

vCompositeVertexStream* vCompositeVertexStream::CreateInstance() { return new (std::nothrow) vCompositeVertexStream; }

void vCompositeVertexStream::AddStream(vVertexStream* stream) {
  // A null stream, or one beyond the capacity, is dropped without notice.
  if (stream && m_streamCount < m_streams.size()) m_streams[m_streamCount++] = stream;
}

// Collects the attributes of all sub-streams, up to kMaxAttributes. Without a declaration the mesh
// is left unchanged.
void vCompositeVertexStream::Record(vRTMesh::Desc& mesh) const {
  if (!m_declaration) return;

  mesh.layout = m_declaration->GetDesc();
  mesh.attributeCount = 0;
  uint32_t firstStream = 0;
  for (const auto& stream : _GetStreams()) {
    vRTMesh::Desc part;
    stream->Record(part);
    for (uint32_t i = 0; i < part.attributeCount && mesh.attributeCount < vRTMesh::kMaxAttributes; ++i) {
      // What the data means is for this stream's declaration to say, whatever the sub-stream calls it.
      const vLayout::Attribute& attribute = part.layout.attributes[i];
      // The attribute is matched by its place: its stream number, moved up by the bindings before
      // it, and its byte offset.
      if (HasPositionAt(*m_declaration, firstStream + attribute.stream, attribute.offset)) {
        // The index is taken before the count goes up, so it names the entry written just below.
        mesh.positionIndex = static_cast<uint8_t>(mesh.attributeCount);
      }
      mesh.attributes[mesh.attributeCount++] = part.attributes[i];
    }
    firstStream += SubBindings(*stream).count;
  }
}

uint64_t vCompositeVertexStream::ComputeBufferSize() const {
  uint64_t size = 0;
  for (const auto& stream : _GetStreams()) size += stream->ComputeBufferSize();
  return size;
}

void vCompositeVertexStream::_Create(uint32_t count, vVertexDeclaration* declaration) {
  m_declaration = declaration;
  m_vertexCount = count;
}

bool vCompositeVertexStream::_Prepare() {
  bool prepared = true;
  // The operator &= does not cut the loop short, so every sub-stream is prepared even after one
  // has failed.
  for (const auto& stream : _GetStreams()) prepared &= stream->Prepare();
  return prepared;
}

void vCompositeVertexStream::_Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings,
                                     uint32_t& count) const {
  // Without a declaration, count and the caller's bindings stay as they were.
  if (!m_declaration) return;

  count = 0;
  for (const auto& stream : _GetStreams()) {
    const SubBindings part(*stream);
    const uint32_t firstStream = count;
    for (uint32_t i = 0; i < part.count && count < kMaxBindings; ++i, ++count) {
      bindings[count] = part.bindings[i];
      // The sub-stream numbers its bindings from 0, so they move up by the number already written.
      bindings[count].stream += firstStream;
    }
  }
  m_declaration->Record(layout);
}
