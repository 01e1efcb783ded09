/*
 * Draws primitives and compares the picture with a painted quad, or reads back the indices that
 * ray tracing would get. Settings on a primitive take effect when it is prepared, so most tests
 * change something, prepare again and then draw. Primitives with equal streams and settings share
 * a mesh or a ray tracing structure, which is counted and goes with its last user.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "core/vDisposableIndexStream.h"
#include "core/vMultiVertexStream.h"
#include "graphics/vGraphicsCore.h"
#include "support/MeshTest.h"
#include "vPrimitiveCaches.h"

namespace {

using test::Stripe;
using testing::ElementsAre;

// The decoy is red and the quad green, so drawing the wrong vertices gives the wrong color.
constexpr Stripe kDecoy{0, 8, {255, 0, 0, 255}}, kQuad{2, 6, {0, 255, 0, 255}};
constexpr uint16_t kRestart = 0xFFFF;

class Primitive : public test::MeshTest {
 protected:
  static void SetIndices(vPrimitive& primitive, const std::vector<uint16_t>& indices) {
    const auto count = static_cast<uint32_t>(indices.size());
    primitive.CreateIndices(count, vIndexFormat::UInt16);
    std::ranges::copy(indices, static_cast<uint16_t*>(primitive.LockIndices(0, count)));
    primitive.UnlockIndices();
  }

  // The caller owns the buffer and has to delete it.
  static handletd<vBuffer> MakeIndirectBuffer(const std::vector<uint32_t>& words) {
    const auto size = static_cast<uint32_t>(words.size() * sizeof(uint32_t));
    handletd<vBuffer> buffer;
    vGraphicsCore::CreateBuffer(
        nullptr,
        {.size = size, .type = vBuffer::Type::Structured, .initialData = words.data(), .initialDataSize = size},
        &buffer);
    return buffer;
  }

  /// The indices that ray tracing would be given, as the GPU holds them.
  std::vector<uint32_t> TraceIndices(vPrimitive& primitive) {
    primitive.Prepare(true);
    // Drops an earlier ray tracing structure, so that the next call starts afresh from the current
    // settings.
    primitive.UnPrepareRT();
    vRTMesh::Desc desc;
    if (!primitive.BeginPrepareRT(desc)) return {};

    const vCommandData_RTIndexBuffer& record = desc.indexBuffer;
    // 16-bit indices are widened on return, so that tests can compare both formats in the same
    // way.
    if (record.is32Bit) return ReadBuffer<uint32_t>(record.buffer, record.indexCount, record.offset);
    const auto indices = ReadBuffer<uint16_t>(record.buffer, record.indexCount, record.offset);
    return {indices.begin(), indices.end()};
  }
};

TEST_F(Primitive, EveryKindOfDrawShowsTheSameQuad) {
  // The quad's vertices come after a decoy's, and its indices after others, so that a lost offset shows.
  const vPrimitive source = MakePrimitive({kDecoy, kQuad});
  // Each draw gives its vertex count, instance count, first vertex and first instance. The first
  // covers half of the quad only, so the second must run too.
  const handletd<vBuffer> indirect = MakeIndirectBuffer({3, 1, 4, 0, /**/ 4, 1, 4, 0});
  // Here the third word is the first index and the fourth is added to each index: entries 2 to 4
  // and 5 to 7 are the two triangles, moved on by 4 vertices.
  const handletd<vBuffer> indexedIndirect = MakeIndirectBuffer({3, 1, 2, 4, 0, /**/ 3, 1, 5, 4, 0});

  enum class Mode { Direct, Instanced, Indirect };
  for (const bool indexed : {false, true}) {
    for (const Mode mode : {Mode::Direct, Mode::Instanced, Mode::Indirect}) {
      vPrimitive primitive;
      primitive.SetVertexStream(source.GetVertexStream());
      primitive.SetTopology(indexed ? vGeometryTopology::Triangles : vGeometryTopology::TriangleStrip);
      // The first two zeros are the "others" to be skipped; a start at 0 would draw triangles
      // without area.
      if (indexed) SetIndices(primitive, {0, 0, 0, 1, 2, 2, 1, 3});
      if (mode == Mode::Indirect) {
        primitive.SetDrawCount(2);
        primitive.SetDrawIndirectBuffer(indexed ? indexedIndirect : indirect);
      } else {
        primitive.SetStartVertex(4);
        primitive.SetStartIndex(2);
        primitive.SetPrimitiveCount(indexed ? 6 : 4);
      }
      // An instance count of 0 still draws the quad once, as a plain draw.
      primitive.SetInstanceCount(mode == Mode::Direct ? 0 : 3);
      primitive.Prepare();

      Draw(primitive);
      EXPECT_EQ(Finish(), Paint({kQuad})) << "indexed " << indexed << ", mode " << int(mode);
      if (mode == Mode::Instanced) {
        EXPECT_EQ(primitive.GetDrawCommand()->type,
                  indexed ? vRstCommand::DrawIndexedInstanced : vRstCommand::DrawInstanced);
      }
    }
  }
  for (const auto buffer : {indirect, indexedIndirect}) vGraphicsCore::DeleteBuffer(nullptr, buffer);
}

TEST_F(Primitive, PreparesOnceUntilToldOtherwise) {
  vPrimitive primitive = MakePrimitive({kQuad});
  primitive.SetPrimitiveCount(0);
  // Already prepared, so this call does nothing and the new count of 0 is not seen until
  // UnPrepare.
  primitive.Prepare();
  Draw(primitive);
  EXPECT_EQ(Finish(), Paint({kQuad}));

  primitive.UnPrepare();
  primitive.Prepare(true);
  Draw(primitive);
  EXPECT_EQ(Finish(), Paint({}));
  EXPECT_TRUE(primitive.NeedsPrepare());
  // Asking clears the flag, so the second answer is false.
  EXPECT_FALSE(primitive.NeedsPrepare());
}

TEST_F(Primitive, SharesItsMeshUntilTheLastUserGoes) {
  vPrimitive first = MakePrimitive({kQuad});
  vPrimitive second;
  second.SetVertexStream(first.GetVertexStream());
  second.SetIndexStream(first.GetIndexStream());
  // Same streams but another topology: this must not find the first one's mesh.
  second.SetTopology(vGeometryTopology::Points);
  second.Prepare(true);
  EXPECT_NE(second.GetInputAssembly(), first.GetInputAssembly());
  EXPECT_NE(second.GetMeshHash(), first.GetMeshHash());

  second.SetTopology(first.GetTopology());
  second.SetPrimitiveCount(6);
  second.Prepare(true);
  const handletd<vRstMesh> mesh = first.GetInputAssembly();
  EXPECT_EQ(second.GetInputAssembly(), mesh);
  EXPECT_EQ(second.GetMeshHash(), first.GetMeshHash());

  // The move drops the mesh reference of the old "first" and takes over that of "second", so the
  // mesh must survive.
  first = std::move(second);
  first.Prepare(true);
  EXPECT_EQ(first.GetInputAssembly(), mesh);
  Draw(first);
  EXPECT_EQ(Finish(), Paint({kQuad}));

  // As points, the last user of the triangle mesh is gone. Going back has to create a new one,
  // with a handle that differs from the old.
  first.SetTopology(vGeometryTopology::Points);
  first.Prepare(true);
  first.SetTopology(vGeometryTopology::Triangles);
  first.Prepare(true);
  EXPECT_NE(first.GetInputAssembly(), mesh);
}

TEST_F(Primitive, DrawsNothingWhenAStreamCannotBePrepared) {
  vPrimitive primitive = MakePrimitive({kQuad});
  // An index stream of length 0 cannot be prepared; the draw must then paint nothing, not fall
  // back to the vertices alone.
  primitive.CreateIndices(0, vIndexFormat::UInt16);
  primitive.Prepare(true);
  Draw(primitive);
  EXPECT_EQ(Finish(), Paint({}));

  EXPECT_EQ(vPrimitive().LockVertices(0, 1, 0), nullptr);
  EXPECT_TRUE(m_log.Contains("vPrimitive::LockVertices no vertex stream"));
}

TEST_F(Primitive, UnlocksTheStreamThatWasLocked) {
  using namespace vVertexSemantic;
  vPrimitive primitive;
  primitive.SetVertexStream(vMultiVertexStream::CreateInstance());
  primitive.GetVertexStream()->Create(
      4, vVertexDeclaration::CreateInstance(
             {.attributeCount = 2,
              .attributes = {{{kPosition, vAttribFormat::Float3, 0, 0}, {kColor, vAttribFormat::UByte4N, 0, 1}}}}));
  primitive.SetTopology(vGeometryTopology::TriangleStrip);
  primitive.SetPrimitiveCount(4);
  std::memcpy(primitive.LockVertices(0, 4, 0), kQuad.Corners().data(), sizeof kQuad.Corners());

  // UnlockVertices takes no stream number, so it has to remember stream 1. The second color shows
  // only if that stream is sent again after its second lock.
  for (const test::Pixel color : {kDecoy.color, kQuad.color}) {
    std::fill_n(static_cast<test::Pixel*>(primitive.LockVertices(0, 4, 1)), 4, color);
    primitive.UnlockVertices();
    primitive.Prepare(true);
  }
  Draw(primitive);
  EXPECT_EQ(Finish(), Paint({kQuad}));
}

TEST_F(Primitive, StripsAreTracedAsListsOfTheSameWinding) {
  vPrimitive primitive = MakePrimitive({kDecoy, kQuad});
  primitive.SetTopology(vGeometryTopology::TriangleStripRestart);
  // Index 7 lies before the start. The count of 100 is cut to the 9 indices that remain.
  SetIndices(primitive, {7, 0, 1, 2, 3, kRestart, 4, 5, 6, 7});
  primitive.SetStartIndex(1);
  primitive.SetPrimitiveCount(100);
  // Nine indices give 7 windows of three. The three that touch the restart become 0 0 0, and every
  // second triangle is flipped, so 1 2 3 becomes 1 3 2. The flipping starts anew after the
  // restart: 4 5 6 stays, 5 6 7 becomes 5 7 6.
  EXPECT_THAT(TraceIndices(primitive), ElementsAre(0, 1, 2, 1, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5, 6, 5, 7, 6));

  primitive.SetIndexStream(vDisposableIndexStream::CreateInstance());
  primitive.GetIndexStream()->Create(4, vIndexFormat::UInt32);
  std::ranges::copy(std::array{3, 4, 5, 6}, static_cast<uint32_t*>(primitive.LockIndices(0, 4)));
  primitive.SetPrimitiveCount(3);
  EXPECT_THAT(TraceIndices(primitive), ElementsAre(4, 5, 6)) << "without a CPU copy it is read as a list";

  primitive.SetIndexStream(nullptr);
  primitive.SetPrimitiveCount(5);
  // Without indices they are made up: 5 vertices give 3 triangles, the middle one flipped.
  EXPECT_THAT(TraceIndices(primitive), ElementsAre(0, 1, 2, 1, 3, 2, 2, 3, 4));
  primitive.SetPrimitiveCount(1);
  // One vertex makes no triangle, so there is nothing to trace.
  EXPECT_THAT(TraceIndices(primitive), ElementsAre());
}

TEST_F(Primitive, EqualTrianglesShareOneCountedStructure) {
  vPrimitive first = MakePrimitive({kDecoy, kQuad});
  first.SetStartVertex(4);
  first.SetPrimitiveCount(6);
  vPrimitive second;
  second.SetVertexStream(first.GetVertexStream());
  second.SetIndexStream(first.GetIndexStream());
  second.SetStartVertex(4);
  second.SetPrimitiveCount(6);
  // Not possible until the topology is set, and so there is nothing to undo either.
  EXPECT_FALSE(second.PrepareRT());
  EXPECT_FALSE(second.UnPrepareRT());
  second.SetTopology(first.GetTopology());

  ASSERT_TRUE(first.PrepareRT() && second.PrepareRT());
  // Already prepared, so a second call reports that nothing was done.
  EXPECT_FALSE(first.PrepareRT());
  const handletd<vBLAS> blas = first.GetBLAS();
  if (!blas) GTEST_SKIP() << "the device cannot trace rays";
  EXPECT_EQ(second.GetBLAS(), blas);

  // A reference of the test's own keeps the structure alive after both primitives let go, so its
  // description can still be read.
  AddRefBLAS(blas);
  EXPECT_TRUE(first.UnPrepareRT() && second.UnPrepareRT());
  const vRTMesh::Desc& desc = GetBLASDesc(blas);
  // The start vertex becomes a byte offset of 4 strides, while the indices stay as they are.
  EXPECT_EQ(desc.attributes[0].offset, 4 * desc.attributes[0].stride);
  EXPECT_EQ(desc.indexBuffer.indexCount, 6u);
  ReleaseBLAS(blas);
  // With the last reference gone the description is back to its default.
  EXPECT_EQ(GetBLASDesc(blas), vRTMesh::Desc());
}

}  // namespace
