// Generated declarations on the device: every resource must arrive where the shader reads it.

#include <numeric>

#include "BuilderTest.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vRayTracing.h"
#include "passes/vPassParameters.h"

namespace {

using namespace xml;

// With std430 the floats lie 4 bytes apart, just as the test reads them back. std140 would put
// each array element on its own 16 bytes.
const std::string kOutputBuffer =
    Named("STRUCTURED_BUFFER", "Output", Typed("MEMBER", "values[]", "float") + Tag("ALIGNMENT_RULES", "std430"));

/// A compute source that stores the expressions in `values`, one after the other.
std::string StoreEach(std::initializer_list<const char*> expressions, const std::string& preamble = "") {
  std::string source = preamble + "\nlayout(local_size_x = 1) in;\nvoid main() {\nint n = 0;\n";
  // The conversion to `float` lets one source check bool, int and double expressions alike. An
  // expression's position decides which number it has to give.
  for (const char* expression : expressions) source += std::string("values[n++] = float(") + expression + ");\n";
  return source + "}\n";
}

std::string Uniform(const char* name, const char* type, const std::string& rest = "") {
  return Typed("UNIFORM", name, type, rest);
}

// Since each expression must give its own number, two resources that are swapped show up as two
// wrong values at known positions.
class GeneratedPrograms : public BuilderTest {
 protected:
  /// Runs a `StoreEach` source, whose expressions must give 1, 2, 3 and so on.
  void ExpectCountsUpTo(uint32_t count, vMaterial& material, const std::array<float, 4>& pushConstants = {}) {
    std::vector<float> expected(count);
    // The buffer is created while `expected` still holds zeros, so a value that the shader does
    // not write is read back as 0 and fails. For a count of 3, it starts as 0, 0, 0 and must end
    // as 1, 2, 3.
    const handletd<vBuffer> output = m_runner->CreateBuffer(expected);
    EXPECT_EQ(material.SetParameterUnorderedBuffer("Output", output), kStatusOk);
    std::iota(expected.begin(), expected.end(), 1.0f);
    EXPECT_EQ(m_runner->Dispatch(material, output, count, pushConstants), expected);
  }

  /// One texel for each value: six make a cube map.
  static ZUN::vSmartPtr<vTextureResource> MakeTexture(const std::vector<float>& values) {
    // The texture is usable as storage too, because one test also makes an image of it.
    return vTextureResource::CreateInstance(
        {.width = 1,
         .height = 1,
         .type = values.size() == 6 ? vTexture::Type::TextureCube : vTexture::Type::Texture2D,
         .format = vTextureFormat::R32_FLOAT,
         .storage = true},
        {.data = vDataBlob::View(values.data(), values.size() * sizeof(float))});
  }
};

TEST_F(GeneratedPrograms, EveryKindOfResourceHoldsItsOwnValue) {
  // 1 and 2 come from the default values in the files; the test never sets them on the material.
  WriteConstantBuffer("First", Tag("NAME", "first") + Uniform("a", "float", Tag("DEFAULT_VALUE", "1")));
  WriteConstantBuffer("Second", Tag("NAME", "second") + Uniform("b", "float", Tag("DEFAULT_VALUE", "2")));
  WriteConstantBuffer("Unwanted", Tag("NAME", "unwanted") + Uniform("c", "float"));
  // "Unwanted" stands between the two blocks in use and is dropped for want of its option.
  // "Second" is read correctly only if the program and the material number the remaining blocks
  // alike.
  WriteEffect("Kinds",
              Named("CONSTANT_BUFFER", "First") + Named("CONSTANT_BUFFER", "Unwanted", Tag("NEEDS_OPTION", "Absent")) +
                  Named("CONSTANT_BUFFER", "Second") + Texture("map", "sampler2D") + Texture("sky", "samplerCube") +
                  Named("TEXTURE_BUFFER", "texels") +
                  Named("STORAGE_IMAGE", "image", Tag("DECLARATION", Tag("TYPE", "image2D") + Tag("FORMAT", "r32f"))) +
                  Named("STRUCTURED_BUFFER", "Input",
                        Typed("MEMBER", "item", "Item") + Typed("MEMBER", "m", "mat2") + Tag("INSTANCE_NAME", "data") +
                            Tag("ALIGNMENT_RULES", "std430") + Tag("QUALIFIER", "readonly")) +
                  kOutputBuffer + Uniform("pushed", "float4") +
                  Technique(Tag("COMPUTE_STAGE", "Kinds"), "COMPUTE_PASS"));
  // The expressions follow the order of their values: 1 and 2 from the blocks, 3 from the map, 4
  // from the texels, 5 from the image, 6 and 7 from the storage buffer, 8 from the push constant,
  // 9 and 10 from two faces of the cube map. `Item` is defined in the source, and the generated
  // buffer that uses it must come after it.
  WriteShader("Kinds",
              StoreEach({"first.a", "second.b", "vTextureLod(map, vec2(0.5), 0).r", "texelFetch(texels, 0).g",
                         "imageLoad(image, ivec2(0)).r", "data.item.v.y", "data.m[1][0]", "pushed.z",
                         "vSamplingCubeMapLod_sky(vec3(0, 1, 0), 0).r", "vSamplingCubeMap_sky(vec3(0, 0, 1)).r"},
                        "struct Item { vec2 v; };"));

  const auto material = CreateMaterial("Kinds");
  const auto imageTexture = MakeTexture({5});
  handletd<vImage> image;
  // The image is created by hand on top of the texture, so the test deletes it itself, after the
  // dispatch that reads it.
  vGraphicsCore::CreateImage(nullptr, {.texture = imageTexture->GetTexHandle()}, &image);
  material->SetParameterTexture("map", MakeTexture({3}).Get());
  // The world's y is the cube's +x, and its z the cube's -y.
  material->SetParameterTexture("sky", MakeTexture({9, 0, 0, 10, 0, 0}).Get());
  material->SetParameterBuffer("texels", m_runner->CreateBuffer({0, 4, 0, 0}, vBuffer::Type::TextureBuffer));
  material->SetParameterImage("image", image);
  // In std430, `v` takes floats 0 and 1, and the two columns of `m` take 2 to 3 and 4 to 5. So
  // `v.y` is float 1, with the value 6, and `m[1][0]` is float 4, with the value 7.
  material->SetParameterUnorderedBuffer("Input", m_runner->CreateBuffer({0, 6, 0, 0, 7, 0}));
  ExpectCountsUpTo(10, *material, {0, 0, 8, 0});
  vGraphicsCore::DeleteImage(nullptr, image);
}

TEST_F(GeneratedPrograms, ConstantsLieWhereTheMaterialWritesThem) {
  // The size follows std140: two array elements of 16 bytes each, then `w` at 32, rounded up to a
  // multiple of 16, which makes 48.
  const std::string structure = Named(
      "STRUCT", "Curve", Tag("SIZE", "48") + Uniform("knots", "float", Tag("ARRAY_SIZE", "2")) + Uniform("w", "int"));
  const auto unregistered = [](const char* name, const char* type) {
    return Uniform(name, type, Tag("SEMANTIC", "NobodyRegisteredThis"));
  };
  // The order provokes the padding rules: `flag` fits into the last 4 bytes after `v3`, `list`
  // starts at 16, `curve` at 48 and `after` at 96, and the double matrix skips ahead to 128. Two
  // members with an unregistered semantic stand before `last`, which is read correctly only if
  // shader and material treat them alike.
  WriteConstantBuffer("Mixed", Tag("NAME", "mixed") + structure + Uniform("v3", "float3") + Uniform("flag", "bool") +
                                   Uniform("list", "float", Tag("ARRAY_SIZE", "2")) +
                                   Uniform("curve", "struct", Tag("USER_TYPE", "Curve")) + Uniform("after", "int") +
                                   Uniform("precise4", "mat4x4d") + Uniform("v2", "float2") +
                                   unregistered("gap", "mat4x4") + unregistered("small", "float") +
                                   Uniform("last", "float"));
  // Repeats the structure of "Mixed", which GLSL lets a program define once. This buffer has no
  // instance name, so the shader reads `global` directly, and its 11 is the default value.
  WriteConstantBuffer("Sharing", structure + Uniform("other", "struct", Tag("USER_TYPE", "Curve")) +
                                     Uniform("global", "float", Tag("DEFAULT_VALUE", "11")));
  // Its one member has an unregistered semantic. No expression reads the block, but the program
  // must still build with it.
  WriteConstantBuffer("Hollow", Tag("NAME", "hollow") + unregistered("only", "float3"));
  WriteEffect("Layout", Named("CONSTANT_BUFFER", "Mixed") + Named("CONSTANT_BUFFER", "Sharing") +
                            Named("CONSTANT_BUFFER", "Hollow") + kOutputBuffer +
                            Technique(Tag("COMPUTE_STAGE", "Layout"), "COMPUTE_PASS"));
  // The structure stays zero, so its two expressions add 5 and 6 themselves. The matrix expression
  // takes the large part off again: (1e12 + 4 - 1e12) * 2 = 8.
  WriteShader("Layout", StoreEach({"mixed.flag", "mixed.v3.z", "mixed.list[0]", "mixed.list[1]",
                                   "mixed.curve.knots[0] + 5", "mixed.curve.knots[1] + 6", "mixed.after",
                                   "(mixed.precise4[3][1] - 1.0e12LF) * 2.0LF", "mixed.v2.y", "mixed.last", "global"}));

  const auto material = CreateMaterial("Layout");
  // A structure has no setter, and an array takes no more than its own elements: the structure stays zero.
  const float list[] = {3, 4, 5, 6};
  // `list` starts at 16 with 16 bytes for each element, so a third and fourth value would land at
  // 48 and 64, on `curve.knots`. The call must fail without writing them.
  EXPECT_EQ(material->SetParameterFloatv("list", list, 4), kStatusFail);
  // A float cannot tell 1e12 + 4 from 1e12, as its steps there are 65536 wide. The 4 survives only
  // if the matrix stays in doubles all the way to the shader.
  const auto matrix = ZUN::vMatrix44d::Translation({0, 1.0e12 + 4, 0});
  material->SetParameterBool("flag", true);
  material->SetParameterFloat3("v3", {0, 0, 2});
  material->SetParameterFloatv("list", list, 2);
  material->SetParameterInt("after", 7);
  material->SetParameterMatrixd("precise4", matrix);
  material->SetParameterFloat2("v2", {0, 9});
  material->SetParameterFloat("last", 10);
  ExpectCountsUpTo(11, *material);
}

TEST_F(GeneratedPrograms, OutputsReachTheirTargetsWithAndWithoutAGeometryStage) {
  // "anywhere" is declared first but has no location, and "first" claims 0, so "anywhere" has to
  // move to target 1. "unused" depends on an option that is not set and must not upset the streams
  // beside it.
  const std::string pass = Tag("VERTEX_STAGE", "Two") + Tag("FRAGMENT_STAGE", "Two") +
                           Stream("Application_Vertex", "_SBPosition", "float3") +
                           Stream("Vertex_Fragment", "red", "float4", Tag("QUALIFIER", "flat")) +
                           Stream("Vertex_Fragment", "blue", "float4", Tag("QUALIFIER", "invariant")) +
                           Stream("Vertex_Fragment", "unused", "float", Tag("OPTION", "Absent")) +
                           Stream("Fragment_Render", "anywhere", "float4") +
                           Stream("Fragment_Render", "first", "float4", Tag("LOCATION", "0"));
  WriteEffect("Direct", Technique(pass));
  WriteEffect("Through", Technique(pass + Tag("GEOMETRY_STAGE", "Two")));
  // The geometry stage never names `red` or `blue`: `_CopyVaryings` has to carry them over. It
  // must run before `EmitVertex`, which sends off the outputs as they are at that moment.
  // `gl_Position` is no declared stream and is copied by hand.
  WriteShader("Two", R"(
#if defined VERTEX_SHADER
void main() { gl_Position = vec4(_SBPosition, 1); blue = vec4(0, 0, 1, 1); red = vec4(1, 0, 0, 1); }
#elif defined GEOMETRY_SHADER
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; _CopyVaryings(i); EmitVertex(); } }
#else
void main() { anywhere = blue; first = red; }
#endif
)");
  for (const char* effect : {"Direct", "Through"}) {
    // Target 0 gets `first`, which is red, and target 1 gets `anywhere`, which is blue, on both
    // routes.
    EXPECT_EQ(m_runner->DrawAll(*CreateMaterial(effect)), (std::array{kRed, kBlue})) << effect;
  }
}

TEST_F(GeneratedPrograms, StreamsPassThroughTessellation) {
  // Three streams form a chain, one for each step between stages: `a` to the control stage, `b` to
  // the evaluation stage and `c` to the fragment stage.
  WriteEffect("Patches",
              Technique(RasterPass("Patches") + Tag("TESS_CONTROL_STAGE", "Patches") +
                        Tag("TESS_EVALUATION_STAGE", "Patches") + Stream("Vertex_TessControl", "a", "float3") +
                        Stream("TessControl_TessEval", "b", "float3") + Stream("TessEval_Fragment", "c", "float")));
  // Levels of 1 leave the triangle undivided. The matrix product weights the three corners by the
  // barycentric coordinate: (1, 0, 0) gives `b[0]`. Green needs `c` to arrive as 1, and the
  // triangle's position depends on `a` and `b`.
  WriteShader("Patches", R"(
#if defined VERTEX_SHADER
void main() { a = _SBPosition; }
#elif defined TESS_CONTROL_SHADER
layout(vertices = 3) out;
void main() { b[gl_InvocationID] = a[gl_InvocationID]; gl_TessLevelOuter[gl_InvocationID] = gl_TessLevelInner[0] = 1; }
#elif defined TESS_EVALUATION_SHADER
layout(triangles) in;
void main() { gl_Position = vec4(mat3(b[0], b[1], b[2]) * gl_TessCoord, 1); c = 1; }
#else
void main() { color = vec4(0, c, 0, 1); }
#endif
)");
  EXPECT_EQ(Draw("Patches"), kGreen);
}

// Two effects work together here: `m_tracer` holds the ray generation and miss shaders, and "Hit"
// supplies the hit shaders. `AskHitGroup` builds the latter for the tracer, and `AskPipeline`
// links the groups it is given into a pipeline.
class RayTracingPrograms : public BuilderTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BuilderTest::SetUp());
    vRayTracingProperties properties;
    // A skip in SetUp also keeps the test's body from running, so no test meets a null `m_tracer`.
    // TearDown still runs and copes with null.
    if (Failed(vRasterizerManager::GetInstance()->GetRayTracingProperties(properties))) GTEST_SKIP();

    // Both effects declare these two resources under the same names, so that the merged pipeline
    // holds them once.
    const std::string shared = Named("ACCELERATION_STRUCTURE", "scene") + kOutputBuffer;
    WriteEffect("TraceRT", shared + Uniform("reach", "float") +
                               Texture("all", "sampler2D", Tag("IS_VARIABLE_SIZE", "true")) +
                               Technique(Tag("RAYGEN_STAGE", "Rays") + Tag("MISS_STAGE", "Rays"), "RAYTRACING_PASS"));
    // The tracer does not know this block or the two textures of "Hit". The hit shader therefore
    // reaches them through its shader record and not through bindings.
    WriteConstantBuffer("Surface", Tag("NAME", "surface") + Uniform("tint", "float4"));
    WriteEffect(
        "Hit", shared + Named("CONSTANT_BUFFER", "Surface") + Texture("albedo", "sampler2D") +
                   Texture("sky", "samplerCube") +
                   Technique(Tag("CLOSEST_HIT_STAGE", "Rays") + Tag("ANY_HIT_STAGE", "Rays"), "RAYTRACING_PASS", "RT"));
    // One source serves all stages; miss and any-hit take the empty `main`. The record supplies
    // what the generated init functions need: the base address, 16 offsets and the texture
    // entries. `SBMaterialTexture` must be defined here because `SBInitTextures` calls it, and it
    // returns all ones past the 64 entries. Both init functions must run before `surface`,
    // `albedo` or `sky` is used, since they fill in the globals behind those names.
    WriteShader("Rays", R"(
#ifdef RAYGEN_SHADER
layout(location = 0) rayPayloadEXT vec4 payload;
void main() {
  traceRayEXT(scene, 0, 0xFF, 0, 0, 0, vec3(0), 0, vec3(0, 0, 1), PushConstants.reach, 0);
  values[0] = payload.r;
}
#elif defined CLOSEST_HIT_SHADER
layout(location = 0) rayPayloadInEXT vec4 payload;
layout(shaderRecordEXT, std430) buffer Record { uint64_t address; uint offsets[16]; uint textures[64]; };
uint SBMaterialTexture(uint id) { return id < 64u ? textures[id] : 0xFFFFFFFFu; }
void main() {
  SBInitConstantBuffers(address, offsets);
  SBInitTextures();
  payload = surface.tint * vTexture(albedo, vec2(0.5)) + vSamplingCubeMap_sky(gl_WorldRayDirectionEXT);
}
#else
void main() {}
#endif
)");
    m_tracer = CreateMaterial("TraceRT");
  }

  void TearDown() override {
    // As a member, the material would otherwise live on until after the base class has torn down.
    m_tracer = nullptr;
    BuilderTest::TearDown();
  }

  // Passes the tracer's material along, as the hit shaders are built against that effect's
  // declarations. A status other than the expected one fails the test, but the group is returned
  // all the same.
  vHitGroupShaders AskHitGroup(vStatus expected = kStatusOk, vPassParameters::Handle passParameters = {}) {
    vHitGroupShaders group;
    vResourcesGenerationDescription declarations;
    EXPECT_EQ(Builder().GetHitGroupShaders(m_tracer.Get(), &group, &declarations, "Hit", "RT", "Default", {},
                                           passParameters, true, false),
              expected);
    return group;
  }

  // Passes on the groups in the given order, which is part of a pipeline's identity.
  handletd<vShaderPipeline> AskPipeline(const vArray<vHitGroupShaders>& groups,
                                        vPassParameters::Handle passParameters = {}) {
    handletd<vShaderPipeline> pipeline;
    handletd<vShader> rayGeneration, miss;
    vResourcesGenerationDescription declarations;
    EXPECT_EQ(Builder().GetRayTracingShader(&pipeline, &rayGeneration, &miss, &groups, &declarations, "TraceRT",
                                            "Default", "Default", {}, passParameters, true, false),
              kStatusOk);
    EXPECT_TRUE(pipeline && rayGeneration && miss);
    return pipeline;
  }

  ZUN::vSmartPtr<vMaterial> m_tracer;
};

TEST_F(RayTracingPrograms, HitShadersOfAnotherEffectJoinThePipeline) {
  const vHitGroupShaders group = AskHitGroup();
  EXPECT_TRUE(group.anyHit && group.closestHit && !group.intersection);
  const auto pipeline = AskPipeline({group});
  // The same request must find the pipeline in the cache. An empty group in front, as in the next
  // line, moves the real one to another index and must give another pipeline.
  EXPECT_EQ(AskPipeline({group}), pipeline);
  EXPECT_NE(AskPipeline({{}, group}), pipeline);

  // Another pass's slots give another program.
  GlobalParametersTable2 table;
  table.slots.Insert("Output", 7);
  const auto slotted = AskPipeline({group}, vPassParameters::CreatePassParameters(table));
  EXPECT_NE(slotted, pipeline);
  // The slotted variant must be stored beside the first pipeline, not in its place.
  EXPECT_EQ(AskPipeline({group}), pipeline);
}

TEST_F(RayTracingPrograms, ACacheFileThatListsHitShadersIsReadWithoutComplaint) {
  // Under a name that does not end in the letter of a key's tag.
  m_files.Write("Tracer.xml", m_files.Read("TraceRT.xml"));
  m_tracer = CreateMaterial("Tracer");
  // Called for its effect on the cache: the dump below needs an entry that lists hit shaders.
  AskHitGroup();
  ASSERT_EQ(Builder().DumpCache(m_files.PathOf("traced.js").c_str()), kStatusOk);
  // The key names both effects, then the technique "RT" and the pass "Default".
  ASSERT_THAT(m_files.Read("traced.js"), testing::HasSubstr("E:Tracer:HitT:RTP:Default"));
  // Emptied so that the entries have to come from the file.
  Builder().ClearCache();

  const std::string logged = m_log.Text();
  EXPECT_EQ(Builder().InitCache("traced"), kStatusOk);
  // An unchanged log means that reading the file reported nothing, which the status alone would
  // not show.
  EXPECT_EQ(m_log.Text(), logged);
}

TEST_F(RayTracingPrograms, HitShadersAreRebuiltForOtherSlotsAndAfterEitherEffectReloads) {
  GlobalParametersTable2 table;
  table.slots.Insert("Output", 3);
  vHitGroupShaders group = AskHitGroup();
  EXPECT_EQ(AskHitGroup(), group);
  // Slots change the declarations a hit group is built with, so the shaders must differ as well.
  EXPECT_NE(AskHitGroup(kStatusOk, vPassParameters::CreatePassParameters(table)), group);
  for (const char* effect : {"Hit", "TraceRT"}) {
    Builder().ReloadEffect(effect);
    // Keeps the new group and returns the old one, so the second round compares with the group
    // rebuilt in the first, not with the original.
    const vHitGroupShaders stale = std::exchange(group, AskHitGroup());
    EXPECT_NE(group, stale) << effect;
  }

  // Both effects use this source, so neither can be built from here on, and the builder has to
  // fall back.
  WriteShader("Rays", "not GLSL");
  Builder().Refresh(false);
  // The error effect's, which has a closest-hit shader only.
  const vHitGroupShaders error = AskHitGroup(vShaderBuilder::kStatusErrorEffect);
  EXPECT_TRUE(error.closestHit && !error.anyHit && !error.intersection);
  // The group must really be the fallback and not the last one that was built successfully.
  EXPECT_NE(error.closestHit, group.closestHit);
}

}  // namespace
