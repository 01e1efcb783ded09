/*
 * Checks vertex and index streams by filling them, drawing them and comparing the picture, or by
 * reading back the bindings they record. QuadMesh lets one test run over the different kinds of
 * stream: Create sizes and fills the streams, Update and PointAt change parts of them, and Prepare
 * uploads and returns the primitive to draw. Further tests cover declarations, refused sizes and
 * ranges, and what a stream keeps after upload. The last ones cover small meshes sharing buffers,
 * where each mesh finds its part through its start offsets.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <deque>

#include "core/vCompositeVertexStream.h"
#include "core/vCustomIndexStream.h"
#include "core/vCustomVertexStream.h"
#include "core/vDisposableIndexStream.h"
#include "core/vDisposableVertexStream.h"
#include "core/vMultiVertexStream.h"
#include "core/vVolatileVertexStream.h"
#include "graphics/vBackendManager.h"
#include "graphics/vGraphicsCore.h"
#include "support/LogCapture.h"
#include "support/MeshTest.h"

namespace {

using namespace vAttribFormat;
using namespace vVertexSemantic;
using test::Stripe;
using testing::ElementsAre;
using testing::FieldsAre;
using Vertices = ZUN::vRefPtr<vVertexStream>;
using Indices = ZUN::vRefPtr<vIndexStream>;

// First column, end column (not included) and colour. The three do not overlap, so the order in
// which they are drawn makes no difference to the picture.
constexpr Stripe kRed{0, 2, {255, 0, 0, 255}}, kGreen{2, 4, {0, 255, 0, 255}}, kBlue{5, 8, {0, 0, 255, 255}};

vVertexDeclaration* Declare(std::initializer_list<vLayout::Attribute> attributes) {
  // The count is taken from the list, and the copy below does not check it against the array, so a
  // caller must not list more attributes than a description holds.
  vLayout::Desc desc{.attributeCount = static_cast<uint32_t>(attributes.size())};
  std::ranges::copy(attributes, desc.attributes.begin());
  return vVertexDeclaration::CreateInstance(desc);
}

/// Two attributes in the first stream, and the position in neither first place.
vVertexDeclaration* TwoStreams() {
  // The first stream's vertices take 12 bytes, 8 for the texture coordinate and 4 for the colour.
  // The second's take 16, as the position starts at byte 4.
  return Declare({{kTexCoord0, Float2, 0, 0}, {kColor, UByte4N, 8, 0}, {kPosition, Float3, 4, 1}});
}

// Writes one value for each of four vertices, starting at the vertex the description names. The
// values lie lock.stride bytes apart, because other attributes may sit between them. A failed lock
// ends the function before the unlock, with nothing to release.
template <class Value>
void WriteComponent(vVertexStream& stream, const vVertexStream::LockDesc& desc, const std::array<Value, 4>& values) {
  vVertexStream::LockData lock;
  stream.LockComponent(desc, lock);
  ASSERT_NE(lock.data, nullptr);
  for (size_t i = 0; i < values.size(); ++i) {
    std::memcpy(static_cast<char*>(lock.data) + i * lock.stride, &values[i], sizeof(Value));
  }
  stream.UnlockComponent(lock);
}

/// Writes quads, from the one at `first` on, with positions and colours going to the streams given.
void WriteQuads(vVertexStream& positions, vVertexStream& colors, uint32_t first, const std::vector<Stripe>& quads) {
  for (const Stripe& quad : quads) {
    // The semantic is spelled in small letters here and has to match the declaration's
    // "_SBPosition" all the same. Quad 1 starts at vertex 4.
    WriteComponent(positions, {"_sbposition", Float3, 4 * first}, quad.Corners());
    WriteComponent(colors, {kColor, UByte4N, 4 * first++}, std::array{quad.color, quad.color, quad.color, quad.color});
  }
}

// Record fills a fixed array and a count. The result is cut to that count, so its size is the
// number of bindings the stream recorded.
std::vector<vCommandData_VertexBuffer> GetBindings(const vVertexStream& stream) {
  vRstMesh::Desc mesh;
  stream.Record(mesh.layout, mesh.vertexBuffers.data(), mesh.vertexBufferCount);
  return {mesh.vertexBuffers.begin(), mesh.vertexBuffers.begin() + mesh.vertexBufferCount};
}

enum class Kind { Static, Disposable, Volatile, Multi, Composite, Custom };

/// Quads in streams of any kind. The custom kinds borrow the buffers of static streams.
class QuadMesh {
 public:
  QuadMesh(Kind vertexKind, Kind indexKind) {
    // For most kinds one stream holds both positions and colours. A composite replaces m_positions
    // with a second stream, and Create tells the cases apart by comparing the two pointers.
    m_positions = m_colors = MakeVertices(vertexKind);
    m_primitive.SetVertexStream(m_positions.Get());
    if (vertexKind == Kind::Composite) {
      m_positions = vMultiVertexStream::CreateInstance();
      auto* composite = vCompositeVertexStream::CreateInstance();
      // The order matters: the colours are stream 0 and the positions stream 1 in TwoStreams. The
      // null stream between them must not take up a number.
      composite->AddStream(m_colors.Get());
      composite->AddStream(nullptr);
      composite->AddStream(m_positions.Get());
      m_primitive.SetVertexStream(composite);
    } else if (vertexKind == Kind::Custom) {
      // Just the primitive owns the custom stream, and the raw pointer kept here is valid for as
      // long as the primitive holds it. m_positions stays the static stream that has the data.
      m_primitive.SetVertexStream(m_customVertices = vCustomVertexStream::CreateInstance());
    }

    m_indices =
        indexKind == Kind::Disposable ? vDisposableIndexStream::CreateInstance() : vStaticIndexStream::CreateInstance();
    if (indexKind == Kind::Custom) m_customIndices = vCustomIndexStream::CreateInstance();
    m_primitive.SetIndexStream(m_customIndices ? m_customIndices : m_indices.Get());
    m_primitive.SetTopology(vGeometryTopology::Triangles);
  }

  // m_ownIndices is the one buffer the mesh creates directly. For other kinds of index stream the
  // handle is still empty when it is passed here.
  ~QuadMesh() { vGraphicsCore::DeleteBuffer(nullptr, m_ownIndices); }

  void Create(const std::vector<Stripe>& quads, vIndexFormat::Type format) {
    const auto count = static_cast<uint32_t>(quads.size());
    // For a composite or a custom kind this sets up the outer stream, and the streams that hold
    // the data are created below. For the other kinds it is the same stream, which is then created
    // twice, so the data can be written only afterwards.
    m_primitive.GetVertexStream()->Create(4 * count, TwoStreams());
    if (m_positions == m_colors) {
      m_positions->Create(4 * count, TwoStreams());
    } else {
      // Each part of a composite has its data in its own stream 0, so neither declaration names a
      // stream. The offsets stay those of TwoStreams.
      m_colors->Create(4 * count, Declare({{kTexCoord0, Float2, 0}, {kColor, UByte4N, 8}}));
      m_positions->Create(4 * count, Declare({{kPosition, Float3, 4}}));
    }
    Update(0, quads);

    m_primitive.GetIndexStream()->Create(6 * count, format);
    m_indices->Create(6 * count, format);
    for (uint32_t quad = 0; quad < count; ++quad) PointAt(quad, quad);
    m_primitive.SetPrimitiveCount(6 * count);
  }

  void Update(uint32_t first, const std::vector<Stripe>& quads) { WriteQuads(*m_positions, *m_colors, first, quads); }

  /// Makes the indices of one quad name the vertices of `target`.
  void PointAt(uint32_t quad, uint32_t target) {
    auto* out = static_cast<char*>(m_indices->Lock(6 * quad, 6));
    ASSERT_NE(out, nullptr);
    for (const uint32_t corner : Stripe::kIndices) {
      const uint32_t index = 4 * target + corner;
      // Copies the first two or four bytes of the 32-bit index, depending on the format. For
      // UInt16 this gives the right value because the low bytes come first in memory. memcpy
      // returns its destination, from which `out` moves on by one index.
      out = static_cast<char*>(std::memcpy(out, &index, m_indices->GetFormatSize())) + m_indices->GetFormatSize();
    }
    m_indices->Unlock();
  }

  const vPrimitive& Prepare() {
    // The buffers have to exist before their handles can be borrowed, hence the Prepare first. It
    // is done anew each time, since creating the streams again can change handles and offsets.
    if (m_customVertices && m_positions->Prepare()) {
      for (const vCommandData_VertexBuffer& binding : GetBindings(*m_positions)) {
        m_customVertices->AddBufferHandle(binding.stream, binding.buffer);
        m_customVertices->AddStride(binding.stream, binding.stride);
        // The source may sit in the middle of a shared buffer, while the custom stream counts from
        // vertex 0, so the start goes into the byte offset. With a stride of 16, a start at vertex
        // 12 adds 192 bytes.
        m_customVertices->AddOffset(binding.stream, binding.offset + m_positions->StartVertexOffset() * binding.stride);
      }
    }
    if (m_customIndices) {
      // A buffer of the caller's own, since a custom index stream starts at the first index of its buffer.
      const auto size = m_indices->GetIndexCount() * m_indices->GetFormatSize();
      // Needs an index stream that keeps its copy after upload. That holds here, because the
      // custom kind takes its indices from a static stream.
      const void* copy = m_indices->GetDataReader()->GetDataPtr();
      // The old buffer is deleted before CreateBuffer overwrites the handle, which would otherwise
      // be lost.
      vGraphicsCore::DeleteBuffer(nullptr, m_ownIndices);
      vGraphicsCore::CreateBuffer(
          nullptr, {.size = size, .type = vBuffer::Type::Index, .initialData = copy, .initialDataSize = size},
          &m_ownIndices);
      m_customIndices->SetBufferHandle(m_ownIndices);
    }
    m_primitive.Prepare(true);
    return m_primitive;
  }

 private:
  static vVertexStream* MakeVertices(Kind kind) {
    switch (kind) {
      case Kind::Disposable: return vDisposableVertexStream::CreateInstance();
      case Kind::Volatile: return vVolatileVertexStream::CreateInstance();
      case Kind::Multi: return vMultiVertexStream::CreateInstance();
      // Composite and Custom end up here too: they build on static streams.
      default: return vStaticVertexStream::CreateInstance();
    }
  }

  vPrimitive m_primitive;
  Vertices m_positions, m_colors;
  Indices m_indices;
  vCustomVertexStream* m_customVertices = nullptr;
  vCustomIndexStream* m_customIndices = nullptr;
  handletd<vBuffer> m_ownIndices;
};

class Streams : public test::MeshTest {
 protected:
  Pixels Render(QuadMesh& mesh) {
    Draw(mesh.Prepare());
    return Finish();
  }
};

TEST_F(Streams, EveryKindDrawsTheSameThroughUpdatesAndRecreation) {
  using enum Kind;
  for (const Kind vertexKind : {Static, Disposable, Volatile, Multi, Composite, Custom}) {
    for (const Kind indexKind : {Static, Disposable, Custom}) {
      SCOPED_TRACE(testing::Message() << "vertex kind " << int(vertexKind) << ", index kind " << int(indexKind));
      QuadMesh mesh(vertexKind, indexKind);
      mesh.Create({kRed, kGreen}, vIndexFormat::UInt16);
      EXPECT_EQ(Render(mesh), Paint({kRed, kGreen}));

      // A disposable stream has given up its copy by now, so it cannot be locked for a partial
      // update. The same goes for the indices below.
      if (vertexKind != Disposable) {
        mesh.Update(1, {kBlue});
        EXPECT_EQ(Render(mesh), Paint({kRed, kBlue})) << "after a partial update";
      }
      if (indexKind != Disposable) {
        // The second quad now names the vertices of the first and is drawn on top of it, so its
        // own stripe disappears.
        mesh.PointAt(1, 0);
        EXPECT_EQ(Render(mesh), Paint({kRed})) << "after a partial update of the indices";
      }

      mesh.Create({kGreen, kBlue}, vIndexFormat::UInt16);
      EXPECT_EQ(Render(mesh), Paint({kGreen, kBlue})) << "created again at the same size";
      // Three quads instead of two, and wider indices, so both streams need more room. Red and
      // green come from other places in the buffer than before.
      mesh.Create({kBlue, kRed, kGreen}, vIndexFormat::UInt32);
      EXPECT_EQ(Render(mesh), Paint({kRed, kGreen, kBlue})) << "grown";
    }
  }
}

TEST_F(Streams, DeclarationsAreSharedWhateverTheUnusedPartsHold) {
  vLayout::Desc desc = vVertexDeclaration::PositionUV()->GetDesc();
  // Sets a reserved member and the offset of an attribute past the two in use. Neither may count
  // in the comparison.
  desc.attributes[0].reserved1 = desc.attributes[5].offset = 99;
  EXPECT_EQ(vVertexDeclaration::CreateInstance(desc), vVertexDeclaration::PositionUV());
  // The same characters at another address make another declaration, so sharing needs the semantic
  // constants themselves and not copies of their text.
  const std::string samePosition = kPosition;
  EXPECT_NE(Declare({{samePosition.c_str(), Float3}}), vVertexDeclaration::Position());

  const ZUN::vRefPtr<vVertexDeclaration> held = vVertexDeclaration::PositionNormalColor();
  // Drops the defaults while one is still held. That one stays usable, and the next request
  // creates a new one. Its vertex has 12 bytes of position, 12 of normal and 4 of colour: 28.
  vVertexDeclaration::DeleteDefaultDeclarations();
  EXPECT_NE(vVertexDeclaration::PositionNormalColor(), held.Get());
  EXPECT_EQ(held->GetVertexSize(0), 28u);
}

TEST_F(Streams, DeclarationsKeepLargeVerticesAndRefuseWhatDoesNotFit) {
  // The size is where the furthest attribute ends, whatever the order they are listed in: 300 + 16
  // = 316.
  EXPECT_EQ(Declare({{kColor, Float4, 300}, {kPosition, Float3, 0}})->GetVertexSize(0), 316u);
  EXPECT_EQ(Declare({{kPosition, Float3, 0, 16}}), nullptr);
  // In 32 bits, 0xFFFFFFF8 + 12 wraps round to 4, which would look like a small vertex.
  EXPECT_EQ(Declare({{kPosition, Float3, 0xFFFFFFF8}}), nullptr);
  // The count is set directly, since Declare would copy 17 attributes into the array before
  // anything could refuse them.
  EXPECT_EQ(vVertexDeclaration::CreateInstance({.attributeCount = 17}), nullptr);

  // Past what the device or a binding's stride can take: refused, and a stream on it has nothing to draw.
  const test::LogCapture log;
  // The positions end at bytes 70012, 65544 and 60012. The first two are past 65535, the most a
  // 16-bit stride holds. The third fits but is refused when the layout is created. Each is
  // declared twice, yet the layout's message is logged once.
  for (const uint32_t offset : {70'000u, 65'532u, 60'000u}) {
    EXPECT_EQ(Declare({{kPosition, Float3, offset}}), nullptr) << offset;
    const Vertices stream = vStaticVertexStream::CreateInstance();
    stream->Create(3, Declare({{kPosition, Float3, offset}}));
    EXPECT_EQ(stream->Lock(0, 3, 0), nullptr);
    EXPECT_FALSE(stream->Prepare()) << offset;
  }
  EXPECT_EQ(log.Count("the attribute _SBPosition ends at byte 70012, past what a vertex's stride can hold"), 2u);
  EXPECT_EQ(log.Count("CreateLayout: an attribute's offset is too large"), 1u) << log.Text();
}

TEST_F(Streams, NothingIsHandedOutOrUploadedPastTheEnd) {
  for (const Vertices& stream :
       std::initializer_list<Vertices>{vStaticVertexStream::CreateInstance(), vDisposableVertexStream::CreateInstance(),
                                       vMultiVertexStream::CreateInstance(), vVolatileVertexStream::CreateInstance()}) {
    EXPECT_EQ(stream->Lock(0, 1, 0), nullptr);
    stream->Create(0x15555556, vVertexDeclaration::Position());  // 8 bytes, in 32 bits
    // One vertex takes 12 bytes, so a size wrapped to 8 would not even hold the first.
    EXPECT_EQ(stream->Lock(0, 1, 0), nullptr);
    EXPECT_FALSE(stream->Prepare());

    // The declaration is accepted although it names stream 9, but that stream can neither be
    // locked nor does it get a binding. Vertex 2 is the first one past the end.
    stream->Create(2, Declare({{kPosition, Float3, 0, 0}, {kNormal, Float3, 0, 9}}));
    EXPECT_EQ(stream->Lock(2, 1, 0), nullptr);
    EXPECT_EQ(stream->Lock(0, 1, 9), nullptr);
    EXPECT_EQ(GetBindings(*stream).size(), 1u);
  }

  const Indices indices = vStaticIndexStream::CreateInstance();
  // Four bytes for each of 0x40000001 indices come to 4 in 32 bits, room for a single index.
  indices->Create(0x40000001, vIndexFormat::UInt32);
  EXPECT_EQ(indices->Lock(0, 1), nullptr);
  EXPECT_FALSE(indices->Prepare());

  indices->Create(2, vIndexFormat::UInt16);
  auto* data = static_cast<uint16_t*>(indices->Lock(0, 2));
  data[0] = data[1] = 1;
  ASSERT_TRUE(indices->Prepare());
  vCommandData_IndexBuffer record;
  indices->Record(record);

  // Written through the old pointer, outside the range locked next, so the buffer keeps 1 in first
  // place until the Unlock without a range marks the whole stream. The count in the next Lock is
  // far too large and has to be cut to the end, leaving index 1 alone.
  data[0] = 2;
  *static_cast<uint16_t*>(indices->Lock(1, 0xFFFFFFFF)) = 3;
  indices->Unlock();
  indices->Prepare();
  // The start is counted in indices and the read in bytes. The buffer may be shared, so the
  // stream's data need not begin at 0.
  const uint32_t offset = indices->StartIndexOffset() * sizeof(uint16_t);
  EXPECT_THAT(ReadBuffer<uint16_t>(record.buffer, 2, offset), ElementsAre(1, 3));
  indices->Unlock();  // without a range
  indices->Prepare();
  EXPECT_THAT(ReadBuffer<uint16_t>(record.buffer, 2, offset), ElementsAre(2, 3));
}

TEST_F(Streams, DisposableStreamsGiveUpTheirCopy) {
  const Vertices vertices = vDisposableVertexStream::CreateInstance();
  vertices->Create(4, vVertexDeclaration::Position());
  const Indices indices = vDisposableIndexStream::CreateInstance();
  indices->Create(6, vIndexFormat::UInt16);
  EXPECT_EQ(vertices->GetSizeInBytes() + indices->GetSizeInBytes(), 48u + 12u);

  // The second round prepares streams whose copies are already gone, after an Unlock with nothing
  // locked. That must still succeed and leave the uploaded data in use.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(vertices->Prepare() && indices->Prepare());
    EXPECT_EQ(vertices->GetSizeInBytes() + indices->GetSizeInBytes(), 0u);
    EXPECT_EQ(vertices->ComputeBufferSize(), 48u);
    EXPECT_EQ(vertices->Lock(1, 1, 0), nullptr);
    EXPECT_EQ(indices->Lock(1, 1), nullptr);
    EXPECT_EQ(indices->GetDataReader()->GetDataPtr(), nullptr);
    vertices->Unlock(0);
    indices->Unlock();
  }
}

TEST_F(Streams, AVolatileStreamNeedsAllItsStreamsLockedInOneFrame) {
  const Vertices stream = vVolatileVertexStream::CreateInstance();
  stream->Create(4, TwoStreams());
  stream->Lock(0, 4, 0);
  EXPECT_TRUE(stream->Prepare());
  // Ends the frame, and with it the memory handed out by the lock above.
  vGraphicsCore::Commit(0, true);

  EXPECT_EQ(stream->GetSizeInBytes(), 0u);
  // Only the second stream is locked in this frame. Prepare succeeds, but the binding has no
  // buffer until the first stream is locked as well.
  stream->Lock(0, 4, 1);
  EXPECT_TRUE(stream->Prepare());
  EXPECT_FALSE(GetBindings(*stream)[0].buffer);

  stream->Lock(0, 4, 0);
  EXPECT_TRUE(stream->Prepare());
  EXPECT_TRUE(GetBindings(*stream)[0].buffer);
}

TEST_F(Streams, LockComponentReportsWhatItCannotLock) {
  const Vertices stream = vStaticVertexStream::CreateInstance();
  vVertexStream::LockData lock;
  stream->LockComponent({kPosition, Float3, 0}, lock);
  EXPECT_TRUE(m_log.Contains("Trying to lock a vertex stream with no vertex declaration"));

  stream->Create(4, TwoStreams());
  // In turn: a known semantic with the wrong type, a semantic the declaration lacks, and a start
  // just past the last of four vertices. Only the first may log the type mismatch.
  for (const vVertexStream::LockDesc& desc : std::initializer_list<vVertexStream::LockDesc>{
           {kPosition, Float4, 0}, {kNormal, Float3, 0}, {kPosition, Float3, 4}}) {
    // Set to something other than null, so the call itself has to clear it.
    lock.data = &lock;
    stream->LockComponent(desc, lock);
    EXPECT_EQ(lock.data, nullptr);
  }
  EXPECT_EQ(m_log.Count("vVertexStream::LockComponent : found semantic _SBPosition, but type doesn't match"), 1u);
}

TEST_F(Streams, ACompositeFindsThePositionsAndFailsWithASubStream) {
  const ZUN::vRefPtr composite = vCompositeVertexStream::CreateInstance();
  composite->Create(3, Declare({{kNormal, Float3, 0, 0}, {kTexCoord0, Float2, 12, 0}, {kPosition, Float3, 0, 1}}));
  const Vertices first = vStaticVertexStream::CreateInstance(), second = vStaticVertexStream::CreateInstance();
  composite->AddStream(first.Get());
  composite->AddStream(second.Get());
  second->Create(3, vVertexDeclaration::Position());
  // `first` has not been created yet, which fails the whole composite. `second` is prepared all
  // the same, as its buffer shows below.
  EXPECT_FALSE(composite->Prepare());
  const handletd<vBuffer> positions = GetBindings(*second)[0].buffer;
  EXPECT_TRUE(positions);

  first->Create(3, vVertexDeclaration::PositionUV());
  EXPECT_TRUE(composite->Prepare());
  vRTMesh::Desc mesh;
  composite->Record(mesh);
  EXPECT_EQ(mesh.attributeCount, 3u);
  // Both parts have a position. The one reported is in `second`, recognisable by its stride of 12,
  // and its stream number is 0, the one it has within that part.
  EXPECT_THAT(mesh.attributes[mesh.positionIndex], FieldsAre(positions, 0, 3, 12, 0, Float3));

  // Makes twelve parts with 23 attributes between them. Both the attributes and the bindings stop
  // at 8.
  for (int i = 0; i < 10; ++i) composite->AddStream(first.Get());
  composite->Record(mesh);
  EXPECT_EQ(mesh.attributeCount, 8u);
  EXPECT_EQ(GetBindings(*composite).size(), 8u);
}

TEST_F(Streams, CustomBindingsAreNumberedByStream) {
  const ZUN::vRefPtr stream = vCustomVertexStream::CreateInstance();
  stream->Create(5, Declare({{kNormal, Float3, 0, 0}, {kPosition, Float3, 4, 2}, {kColor, UByte4N, 12, 0}}));
  // Stream 1 is not in the declaration, so its values are dropped, but an empty binding holds its
  // place and keeps stream 2 at position 2. Index 8 is out of range and leaves no trace.
  for (const uint32_t index : {0, 1, 2, 8}) {
    stream->AddBufferHandle(index, handletd<vBuffer>(10 + index));
    stream->AddOffset(index, 100 * index);
    stream->AddStride(index, 32);
  }
  const auto buffer = [](uint32_t value) { return handletd<vBuffer>(value); };
  EXPECT_THAT(GetBindings(*stream), ElementsAre(FieldsAre(buffer(10), 0, 32, 0, 0), FieldsAre(buffer(0), 0, 0, 1, 0),
                                                FieldsAre(buffer(12), 200, 32, 2, 0)));
  vRTMesh::Desc mesh;
  stream->Record(mesh);
  // The binding's offset of 200 and the attribute's offset of 4 add up to 204.
  EXPECT_THAT(mesh.attributes[mesh.positionIndex], FieldsAre(buffer(12), 204, 5, 32, 2, Float3));
}

TEST_F(Streams, SmallStreamsShareTheirBuffersAndEachDrawsItsOwnPart) {
  // Committing and flushing first lets objects already released really go, so that the count
  // covers just those still in use.
  const auto countObjects = [] {
    vGraphicsCore::Commit(0, true);
    vGraphicsCore::FlushAndRefreshMemory();
    return vBackendManager::GetStatistics().objects;
  };
  MakePrimitive({kRed});  // which gives the declaration its layout
  const uint32_t objectsBefore = countObjects();
  {
    std::deque<vPrimitive> parts;
    for (const Stripe& stripe : {kRed, kGreen, kBlue}) parts.push_back(MakePrimitive({stripe}));
    // An equal input assembly means the same buffers and layout, so the parts differ only in where
    // they start.
    for (const vPrimitive& part : parts) EXPECT_EQ(part.GetInputAssembly(), parts.front().GetInputAssembly());
    for (const vPrimitive& part : parts) Draw(part);
    EXPECT_EQ(Finish(), Paint({kRed, kGreen, kBlue}));

    // The room of one that goes serves the next, and the others keep their data.
    constexpr Stripe kYellow{0, 2, {255, 255, 0, 255}};
    parts.pop_front();
    parts.push_back(MakePrimitive({kYellow}));
    for (const vPrimitive& part : parts) Draw(part);
    EXPECT_EQ(Finish(), Paint({kGreen, kBlue, kYellow}));

    // Vertices too many to share have a buffer of their own; their small indices still share.
    const vPrimitive large = MakePrimitive(std::vector<Stripe>(10000, kGreen));
    EXPECT_NE(large.GetInputAssembly(), parts.front().GetInputAssembly());
    // A start of 0 fits a buffer of its own, while the indices start further in, behind those of
    // the parts.
    EXPECT_EQ(large.GetVertexStream()->StartVertexOffset(), 0u);
    EXPECT_NE(large.GetIndexStream()->StartIndexOffset(), 0u);
    Draw(parts.back());
    Draw(large);
    EXPECT_EQ(Finish(), Paint({kYellow, kGreen}));
  }
  EXPECT_EQ(countObjects(), objectsBefore) << "the shared buffers go with their last stream";
}

TEST_F(Streams, ADrawKeepsWhatItReadsWhenItsStreamsGoAndOthersTakeTheirRoomBeforeTheCommit) {
  const vPrimitive kept = MakePrimitive({kRed});  // which keeps the shared buffers from going with the others
  Finish();

  // Stripes in meshes that go as soon as their draws are recorded, each as large as may share a buffer, and more of
  // them than a shared buffer holds, so that new ones have to take the room of those that went. The first in each
  // column is the one that shows: the others are no nearer.
  constexpr size_t kLargestShared = 2000, kMeshCount = 40;
  std::vector<Stripe> stripes;
  for (uint8_t mesh = 0; mesh < kMeshCount; ++mesh) {
    const uint32_t column = mesh % kSize;
    stripes.push_back({column, column + 1, {static_cast<uint8_t>(255 - 6 * mesh), mesh, 255, 255}});
    // The primitive is a temporary and is gone at the end of this statement, before the frame is
    // committed. The draw must still read its data, so its room cannot be given out again yet.
    Draw(MakePrimitive(std::vector(kLargestShared, stripes.back())));
  }
  EXPECT_EQ(Finish(), Paint({stripes.begin(), stripes.begin() + kSize}));

  // The same, with meshes that live on beside the ones that go.
  std::deque<vPrimitive> parts;
  for (const Stripe& stripe : std::initializer_list<Stripe>{kRed, kGreen, kBlue}) {
    parts.push_back(MakePrimitive({stripe}));
    Draw(parts.back());
  }
  // Removes the red mesh after its draw was recorded and before Finish. Red has to appear all the
  // same, next to the yellow mesh made in the meantime.
  parts.pop_front();
  parts.push_back(MakePrimitive({{4, 5, {255, 255, 0, 255}}}));
  Draw(parts.back());
  EXPECT_EQ(Finish(), Paint({kRed, kGreen, kBlue, {4, 5, {255, 255, 0, 255}}}));

  // The room of what went comes back once the commit is made.
  const auto statistics = [] {
    vGraphicsCore::FlushAndRefreshMemory();
    return vBackendManager::GetStatistics();
  };
  // Taken after a finished frame. If released room did not come back, the 300 short-lived meshes
  // below would make the figures grow.
  const vBackendManager::Statistics before = statistics();
  for (int frame = 0; frame < 3; ++frame) {
    for (int mesh = 0; mesh < 100; ++mesh) Draw(MakePrimitive({kGreen}));
    EXPECT_EQ(Finish(), Paint({kGreen}));
    EXPECT_EQ(statistics(), before);
  }
}

TEST_F(Streams, MeshesOfMorePagesThanOneShareOneBufferThatKeepsTheirDataAsItGrows) {
  // More than a page holds, made before the device has seen the buffer, and then again once it has: the buffer grows
  // both times, and within a frame the second time.
  constexpr size_t kLargestShared = 2000, kMeshCount = 40;
  std::deque<vPrimitive> parts;
  std::vector<Stripe> stripes;
  // The meshes stay in `parts`, so none of their room is freed and the buffer has to grow. The
  // shade tells the two rounds apart: 255 in the first, 128 in the second.
  const auto addMeshes = [&](uint8_t shade) {
    for (uint8_t mesh = 0; mesh < kMeshCount; ++mesh) {
      const uint32_t column = mesh % kSize;
      stripes.push_back({column, column + 1, {static_cast<uint8_t>(255 - 6 * mesh), mesh, shade, 255}});
      parts.push_back(MakePrimitive(std::vector(kLargestShared, stripes.back())));
      Draw(parts.back());
    }
  };
  addMeshes(255);
  for (const vPrimitive& part : parts) EXPECT_EQ(part.GetInputAssembly(), parts.front().GetInputAssembly());
  EXPECT_EQ(Finish(), Paint({stripes.begin(), stripes.begin() + kSize}));

  stripes.clear();
  addMeshes(128);
  // `parts` still holds the first round too, so this also shows that the older meshes moved along
  // to the grown buffer.
  for (const vPrimitive& part : parts) EXPECT_EQ(part.GetInputAssembly(), parts.front().GetInputAssembly());
  EXPECT_EQ(Finish(), Paint({stripes.begin(), stripes.begin() + kSize}));

  // The meshes of the first frame kept their data through both.
  stripes.clear();
  for (uint8_t mesh = 0; mesh < kSize; ++mesh) {
    Draw(parts[mesh]);
    // The unsigned 1 keeps the sum unsigned. As an int it would be a narrowing conversion, which
    // braces do not allow.
    stripes.push_back({mesh, mesh + 1u, {static_cast<uint8_t>(255 - 6 * mesh), mesh, 255, 255}});
  }
  EXPECT_EQ(Finish(), Paint(stripes));
}

// Uses no fixture, so no back end has been started and creating a buffer fails. A disposable
// stream may give up its copy only after a successful upload, so here both can still be locked.
TEST(StreamsWithoutBackEnd, ABufferThatCannotBeCreatedFailsPrepareAndSparesTheCopy) {
  const Vertices vertices = vDisposableVertexStream::CreateInstance();
  vertices->Create(3, vVertexDeclaration::Position());
  EXPECT_FALSE(vertices->Prepare());
  EXPECT_NE(vertices->Lock(0, 3, 0), nullptr);

  const Indices indices = vDisposableIndexStream::CreateInstance();
  indices->Create(3, vIndexFormat::UInt16);
  EXPECT_FALSE(indices->Prepare());
  EXPECT_NE(indices->Lock(0, 3), nullptr);
  // Position() created a shared default declaration, and there is no fixture here to clear it
  // away.
  vVertexDeclaration::DeleteDefaultDeclarations();
}

}  // namespace
