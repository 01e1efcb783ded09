/*
 * Prepares the buffers and point primitives for the two draws of a query. CreateDeclarations must
 * have run before a query with entries can be uploaded. Upload then writes the entries as
 * vertices, clears the outputs of every view, and presents each view's visibility words as the
 * vertices of its pack draw.
 */
#include "frame/occlusion/TestBuffers.h"

#include <algorithm>
#include <cstddef>

#include "core/vVolatileVertexStream.h"
#include "frame/occlusion/vBufferViewVertexStream.h"
#include "kernel/vAlign.h"

namespace vOcclusionSystem {
namespace {

constexpr uint32_t kEntriesPerWord = ZUN::vBitSet::kWordBits;
// One pack vertex spans 32 visibility words, 128 bytes, which is what the eight UInt4 attributes
// of the pack declaration add up to.
constexpr uint32_t kPackVertexSize = kEntriesPerWord * sizeof(uint32_t);

ZUN::vRefPtr<vVertexDeclaration> s_boxDeclaration;
ZUN::vRefPtr<vVertexDeclaration> s_packDeclaration;

void PreparePoints(vPrimitive& primitive, uint32_t count) {
  primitive.SetTopology(vGeometryTopology::Points);
  primitive.SetPrimitiveCount(count);
  primitive.Prepare(true);
}

}  // namespace

void CreateDeclarations() {
  vLayout::Desc box{.attributeCount = 2};
  box.attributes[0] = {"bboxIndex", vAttribFormat::Int1, offsetof(QueryEntry, boxIndex)};
  box.attributes[1] = {"matrixIndex", vAttribFormat::Int1, offsetof(QueryEntry, matrixSlot)};
  s_boxDeclaration = vVertexDeclaration::CreateInstance(box);

  vLayout::Desc pack;
  for (const char* name : {"instream[0]", "instream[1]", "instream[2]", "instream[3]", "instream[4]", "instream[5]",
                           "instream[6]", "instream[7]"}) {
    const uint32_t index = pack.attributeCount++;
    pack.attributes[index] = {name, vAttribFormat::UInt4, index * vAttribFormat::GetSize(vAttribFormat::UInt4)};
  }
  s_packDeclaration = vVertexDeclaration::CreateInstance(pack);
}

// Until the declarations are created again, Upload fails for a query with entries.
void ReleaseDeclarations() {
  s_boxDeclaration = nullptr;
  s_packDeclaration = nullptr;
}

bool TestBuffers::Upload(vxResourceBatch* batch, std::span<const QueryEntry> entries) {
  const auto count = static_cast<uint32_t>(entries.size());
  // Rounds up: 33 entries need 2 words, and so 2 points in the pack draw.
  m_wordCount = ZUN::AlignUp(count, kEntriesPerWord) / kEntriesPerWord;
  // The buffers keep their old contents here; Execute sees the word count of 0 and records no
  // draws.
  if (count == 0) return true;
  if (!s_boxDeclaration || !_PrepareBoxPrimitive(entries)) return false;

  for (View& view : m_views) {
    if (!_PrepareOutputs(batch, view, count)) return false;
    // Reserve may have replaced the buffer, so the stream is made anew around the present one.
    view.packPrimitive.SetVertexStream(new vBufferViewVertexStream(view.visibility.Get()));
    view.packPrimitive.GetVertexStream()->Create(0, s_packDeclaration.Get());
    PreparePoints(view.packPrimitive, m_wordCount);
  }
  return true;
}

// For 33 entries the visibility buffer takes 33 * 4 + 128 = 260 bytes, and the second pack point
// reads bytes 128 to 255.
bool TestBuffers::_PrepareOutputs(vxResourceBatch* batch, View& view, uint32_t entryCount) const {
  {
    VRENDER_PROFILE_SCOPE("Output Buffer");
    // The last point of the pack draw reads a whole vertex, however few entries are left for it.
    view.visibility.Reserve(batch, entryCount * sizeof(uint32_t) + kPackVertexSize, GrowingBuffer::Growth::Exact);
    // The box draw sets only the words of boxes that show, so a leftover word would make a hidden
    // box count as visible.
    view.visibility.Zero(batch);
  }
  VRENDER_PROFILE_SCOPE("Output bits Buffer");
  view.packedBits.Reserve(batch, m_wordCount * sizeof(uint32_t));
  view.packedBits.Zero(batch);
  return view.visibility.Get() && view.packedBits.Get();
}

bool TestBuffers::_PrepareBoxPrimitive(std::span<const QueryEntry> entries) {
  VRENDER_PROFILE_SCOPE("Primitive Test");
  const auto count = static_cast<uint32_t>(entries.size());
  const vVertexStream* stream = m_boxPrimitive.GetVertexStream();
  if (!stream || stream->GetVertexCount() < count) {
    // The shaders find an entry's word by its vertex's index, which counts from the start of the buffer: the entries
    // need a buffer of their own, where their first vertex is 0. They are written anew for every query.
    vVolatileVertexStream* entryStream = vVolatileVertexStream::CreateInstance();
    if (!entryStream) return false;
    // Rounding up can leave room for somewhat larger queries before a new stream is needed.
    entryStream->Create(PowerOfTwoAbove(count), s_boxDeclaration.Get());
    m_boxPrimitive.SetVertexStream(entryStream);
  }
  auto* vertices = static_cast<QueryEntry*>(m_boxPrimitive.LockVertices(0, count));
  if (!vertices) return false;
  std::ranges::copy(entries, vertices);
  m_boxPrimitive.UnlockVertices();
  PreparePoints(m_boxPrimitive, count);
  return static_cast<bool>(m_boxPrimitive.GetDrawCommand());
}

}  // namespace vOcclusionSystem
