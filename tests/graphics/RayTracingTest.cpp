/*
 * Traces four parallel rays at small scenes of instanced triangles and checks which shader, if
 * any, answered each. A test links a program, fills a shader binding table for it and builds a
 * top-level structure over bottom-level ones, then hands all three to Trace, which clears the
 * results, dispatches and reads them back. The outcomes stay apart by value: a hit shader writes a
 * positive sum, a miss -1, a hit without a shader leaves -2, and a trace that never ran leaves the
 * cleared 0.
 */
#include <gmock/gmock.h>

#include "graphics/ProgramFixture.h"
#include "graphics/vRasterizerManager.h"

namespace test {
namespace {

using namespace vGraphicsCore;
using testing::ElementsAre;

constexpr int kMissed = -1;
// The ray generation shader stores this before it traces, so it survives only where neither a miss
// nor a closest hit shader overwrites it. MakeProgram's GLSL spells both values as literals, which
// have to change together with these constants.
constexpr int kNoShaderRan = -2;

/// Ray i goes down the z axis at x = i, and stores its payload in element i of the results.
class RayTracingTest : public ProgramFixture {
 protected:
  static constexpr uint32_t kRays = 4;
  static constexpr const char* kPayload = "layout(location = 0) rayPayloadInEXT int answer;";

  void SetUp() override {
    ProgramFixture::SetUp();
    // GTEST_SKIP returns from SetUp, so without ray tracing nothing below is created and the test
    // body does not run.
    if (Failed(vRasterizerManager::GetInstance()->GetRayTracingProperties(m_device))) GTEST_SKIP() << "no ray tracing";
    m_results = MakeBuffer(std::vector<int>(kRays));
    // The triangle is 0.8 wide and the rays stand 1 apart, so an instance moved to x = i is met by
    // ray i alone. MakeBLAS reads m_vertices, which therefore has to exist before m_triangle is
    // built.
    m_vertices = MakeBuffer<float>({-0.4f, -0.4f, 0, 0.4f, -0.4f, 0, 0, 0.4f, 0});
    m_triangle = MakeBLAS({.vertexCount = 3});
  }

  handletd<vBLAS> MakeBLAS(vBLAS::Desc desc) {
    // The vertex layout is fixed here, while the caller's counts and index fields pass through
    // unchecked, even a count that m_vertices cannot supply.
    desc.vertexStride = 3 * sizeof(float);
    desc.vertexFormat = vAttribFormat::Float3;
    desc.vertexBuffer = m_vertices;
    handletd<vBLAS> blas;
    CreateBLAS(nullptr, desc, &blas);
    BuildAccelerationStructure(Batch(), ++m_key, &blas, 1, true);
    return blas;
  }

  static vTLAS::Instance At(float x, handletd<vBLAS> blas, uint32_t hitGroup = 0) {
    // The matrix is column-major: x lands in element 12, and element 0 scales along x.
    return {.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1}, .hitGroup = hitGroup, .blas = blas};
  }

  handletd<vTLAS> MakeTLAS(const std::vector<vTLAS::Instance>& instances) {
    handletd<vTLAS> tlas;
    CreateTLAS(nullptr, {static_cast<uint32_t>(instances.size())}, &tlas);
    BuildAccelerationStructure(Batch(), ++m_key, tlas, instances.size(), instances.data(), false);
    return tlas;
  }

  static handletd<vShader> ClosestHit(const std::string& text) { return Compile({Stage::ClosestHit, kPayload + text}); }

  static Program MakeProgram(vArray<vHitGroupShaders> hitGroups, vShaderPipeline::Desc desc = {}) {
    desc.hitGroups = std::move(hitGroups);
    // Record offset and stride are both 0 in traceRayEXT, so the instance's hitGroup alone picks
    // the hit record. A ray starts at z = 1 and runs 9 units towards -z, which takes it through
    // the triangles at z = 0.
    return Link({{Stage::RayGeneration, R"(
        layout(set = 1, binding = 0) uniform accelerationStructureEXT Scene;
        layout(set = 1, binding = 1) buffer Results { int results[]; };
        layout(location = 0) rayPayloadEXT int answer;
        void main() {
          answer = -2;
          traceRayEXT(Scene, gl_RayFlagsCullBackFacingTrianglesEXT, 0xFF, 0, 0, 0, vec3(gl_LaunchIDEXT.x, 0, 1), 0, vec3(0, 0, -1), 9, 0);
          results[gl_LaunchIDEXT.x] = answer;
        })"},
                 {Stage::Miss, kPayload + std::string("void main() { answer = -1; }")}},
                std::move(desc));
  }

  /// A hit record for each of `groups`, with ten times one more than its index as its data.
  handletd<vSBT> MakeTable(Program program, const std::vector<uint32_t>& groups) const {
    // Doubling leaves room for data behind the handle. With a handle of 32 bytes and a base
    // alignment of 64 the stride is 128, and three groups take (2 + 3) * 128 = 640 bytes.
    const uint32_t stride = 2 * std::max(m_device.baseAlignment, m_device.handleSize);
    const auto count = static_cast<uint32_t>(groups.size());
    std::vector<uint32_t> words((2 + count) * stride / sizeof(uint32_t));
    const auto at = [&](uint32_t record, uint32_t offset) -> uint32_t& {
      return words[(record * stride + offset) / sizeof(uint32_t)];
    };
    // Record 0, for ray generation, keeps the zeros of the vector; record 1 is the miss, and hit
    // records start at 2.
    at(1, 0) = vSBT::kMissGroup;
    for (uint32_t i = 0; i < count; ++i) {
      at(2 + i, 0) = vSBT::kFirstHitGroup + groups[i];
      // A shaderRecordEXT block starts right behind the handle, so this is the `data` that the hit
      // shader reads: 10 for the first record, 20 for the second.
      at(2 + i, m_device.handleSize) = 10 * (i + 1);
    }
    handletd<vSBT> table;
    CreateSBT(nullptr, {(2 + count) * stride, program}, &table);
    // The three regions are offset, stride and size, in the order of the records. Without groups
    // the hit region has size 0.
    UpdateSBT(nullptr, table,
              {words.data(),
               (2 + count) * stride,
               {0, stride, stride},
               {stride, stride, stride},
               {2 * stride, stride, count * stride},
               count});
    return table;
  }

  std::vector<int> Trace(Program program, handletd<vSBT> table, handletd<vTLAS> scene, Call call = {},
                         Entry extra = {}) {
    // Clearing first keeps the results of an earlier trace from passing for this one's, and makes
    // a dropped trace show as zeros.
    ClearBuffer(nullptr, m_results, vBuffer::ClearDesc::Type::Int, nullptr);
    call.program = program;
    call.material =
        MakeSet({{Kind::AccelerationStructure, 0, scene.value}, {Kind::UnorderedBuffer, 1, m_results.value}, extra});
    Run(call, vRstCommand::TraceRays, vRenderCommand::Action::From(vCommandData_TraceRays{table.value, kRays, 1, 1}));
    return ReadBuffer<int>(m_results, kRays);
  }

  vRayTracingProperties m_device;
  handletd<vBuffer> m_results;
  handletd<vBuffer> m_vertices;
  handletd<vBLAS> m_triangle;
};

constexpr const char* kRecordPlusInstance =
    "layout(shaderRecordEXT) buffer Record { int data; }; void main() { answer = data + gl_InstanceID + 100 * "
    "gl_InstanceCustomIndexEXT; }";

TEST_F(RayTracingTest, RaysRunTheRecordOfTheInstanceTheyHit) {
  const handletd<vShader> ignore = Compile({Stage::AnyHit, "void main() { ignoreIntersectionEXT; }"});
  const handletd<vShader> shader = ClosestHit(kRecordPlusInstance);
  const Program program = MakeProgram({{.closestHit = shader}, {}, {.anyHit = ignore, .closestHit = shader}});
  // The byte offset of 2 skips the 9, an index past the three vertices. The rest, 1, 2, 0, is the
  // same triangle with the same winding, so it is not culled.
  const handletd<vBLAS> indexed = MakeBLAS(
      {.indexOffset = 2, .vertexCount = 3, .indexCount = 3, .indexBuffer = MakeBuffer<uint16_t>({9, 1, 2, 0})});
  // Ray 0 meets instance 1 with record 0: 10 + 1 + 100 * 1 = 111. Ray 1 meets instance 0 with
  // record 3, which reuses group 0 with its own data: 40. Ray 2 finds the empty group, and ray 3's
  // any-hit shader ignores the hit, which turns it into a miss.
  const auto scene = MakeTLAS({At(1, m_triangle, 3), At(0, indexed, 0), At(2, m_triangle, 1), At(3, m_triangle, 2)});
  EXPECT_THAT(Trace(program, MakeTable(program, {0, 1, 2, 0}), scene), ElementsAre(111, 40, kNoShaderRan, kMissed));
}

TEST_F(RayTracingTest, HitShadersFindResourcesAndBlocksByName) {
  vShaderPipeline::Desc desc;
  // The bindings differ from those the GLSL below declares, so the sum comes out right only if
  // blocks are matched by name. Binding 1, which the shader gives Data, holds the results.
  desc.layout.Table(BindPoint::MaterialResources) = {{"Data", {.binding = 2, .kind = Kind::UnorderedBuffer}}};
  desc.layout.Table(BindPoint::ConstantBuffer) = {{"Block", {.binding = 4, .kind = Kind::ConstantBuffer}},
                                                  {"ByAddress", {.binding = 5, .kind = Kind::ConstantBuffer}}};
  const Program program = MakeProgram({{.closestHit = ClosestHit(R"(
      layout(set = 1, binding = 1) buffer Data { int hundreds; }; layout(set = 3, binding = 0) uniform Block { int tens; };
      layout(push_constant) uniform constants { int ones; } PushConstants;
      void main() { answer = hundreds + tens + PushConstants.ones; })")}},
                                      desc);
  // Push constants travel as floats; the bit_cast carries the bits of the integer 3 through
  // unchanged.
  const Call call{.constants = MakeBlockSet({{4, MakeBlock(20)}}), .uniforms = {{std::bit_cast<float>(3)}}};
  EXPECT_EQ(Trace(program, MakeTable(program, {0}), MakeTLAS({At(0, m_triangle)}), call,
                  {Kind::UnorderedBuffer, 2, MakeBuffer<int>({100}).value})[0],
            123);
  // The layout lists ByAddress but no shader declares it, so the lookup has to fail.
  uint32_t binding = 0;
  EXPECT_TRUE(
      Failed(vRasterizerManager::GetInstance()->GetBindingPoint(program, Kind::ConstantBuffer, "ByAddress", binding)));
}

TEST_F(RayTracingTest, EmptyAndFaultyInputNeverBringsTheDeviceDown) {
  const Program program = MakeProgram({{.closestHit = ClosestHit(kRecordPlusInstance)}});
  const handletd<vSBT> table = MakeTable(program, {0});
  for (const handletd<vTLAS> nothing : {MakeTLAS({}), handletd<vTLAS>(), MakeTLAS({At(0, MakeBLAS({}))})}) {
    EXPECT_THAT(Trace(program, table, nothing), testing::Each(kMissed));
  }

  const handletd<vBLAS> tooLong = MakeBLAS({.vertexCount = 300});
  vTLAS::Instance flattened = At(0, m_triangle);
  flattened.matrix[0] = 0;
  // Ray 0 faces a mesh whose count overruns its vertices, an instance without a mesh and one
  // squashed flat, and misses them all. They still count as instances: the triangle at x = 1 keeps
  // index 3 and gives 10 + 3 + 300 = 313. The last two name no record or one far past the table.
  const auto scene = MakeTLAS({At(0, tooLong), At(0, {}), flattened, At(1, m_triangle),
                               At(2, m_triangle, vTLAS::kNoHitGroup), At(3, m_triangle, 5000)});
  EXPECT_THAT(Trace(program, table, scene), ElementsAre(kMissed, 313, kNoShaderRan, kNoShaderRan));
  EXPECT_THAT(Trace(program, MakeTable(program, {}), scene),
              ElementsAre(kMissed, kNoShaderRan, kNoShaderRan, kNoShaderRan));

  // In turn: a group that the program does not have, a table made for another program, and no
  // table.
  for (const handletd<vSBT> unusable : {MakeTable(program, {1}), MakeTable(MakeProgram({}), {}), handletd<vSBT>()}) {
    EXPECT_THAT(Trace(program, unusable, scene), testing::Each(0)) << "the trace is dropped";
  }
}

TEST_F(RayTracingTest, ACompactedCopyOutlivesItsSourceAndItsMeshes) {
  const Program program = MakeProgram({{.closestHit = ClosestHit(kRecordPlusInstance)}});
  const handletd<vSBT> table = MakeTable(program, {0});
  const handletd<vTLAS> source = MakeTLAS({At(2, m_triangle), At(1, m_triangle)});
  const std::vector<int> before = Trace(program, table, source);
  EXPECT_THAT(before, ElementsAre(kMissed, 111, 10, kMissed));

  handletd<vTLAS> compacted;
  CreateTLAS(nullptr, {2}, &compacted);
  // The source is deleted before its copy is even recorded, so the copy depends on a deleted
  // structure staying readable until the commit.
  DeleteTLAS(nullptr, source);
  CompactAS(Batch(), ++m_key, source, compacted);
  DeleteBLAS(nullptr, m_triangle);
  Commit(0, true);
  EXPECT_EQ(Trace(program, table, compacted), before);
}

}  // namespace
}  // namespace test
