/*
 * Draws small scenes through client effects and compares pixels of the finished picture with
 * colours worked out beforehand. A test first writes the shader sources and the effect file, then
 * loads a material from them, adds geometry, renders, and reads the picture at clip coordinates or
 * as a whole. The files have to exist before the material that names them is loaded, because
 * loading is when they are read and checked. Nodes, lights and options gather in the fixture over
 * a test, so a test that draws several materials in turn has to take its nodes away between
 * pictures.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <thread>

#include "core/vVertexDeclaration.h"
#include "effects/ClientEffectTest.h"
#include "graphics/vCapabilitiesManager.h"
#include "scene/vLight.h"
#include "shaders/vShaderBuilder.h"
#include "support/CompilerProcesses.h"

namespace {

using namespace test::pixels;
using test::IsAbout;
using test::Pixel;
using ::testing::HasSubstr;
using ZUN::vVec3f;

/// The normals are tilted to the left, so that a lit surface differs from one that is not.
constexpr float kNormalX = -0.6f, kNormalZ = 0.8f;
/// What the base effect gives a matte white surface with that normal: from the surroundings, and from the viewer's
/// light.
constexpr double kAmbient = 0.2, kViewerLight = 0.8 * kNormalZ;
/// The same from the sun, which shines from the left.
constexpr double kSunlight = -kNormalX;

Pixel ToPixel(double r, double g, double b) {
  const auto channel = [](double value) { return static_cast<uint8_t>(std::lround(value * 255)); };
  return {channel(r), channel(g), channel(b)};
}

// Adds to the common fixture what lit pictures need: a surface with a known normal, a sun, and a
// way to draw one material without those before it. The constants above are worked out for exactly
// this normal and this sun, so they have to change together.
class ClientPictureTest : public test::ClientEffectTest {
 protected:
  /// A quad over the whole picture, with normals.
  vNode3D* AddLitQuad(const Material& material) {
    // The members must keep the order of PositionNormalUV, because whole structs are written
    // straight into the locked vertex memory.
    struct Vertex {
      vVec3f position, normal;
      ZUN::vVec2f uv;
    };
    // Two triangles that share the diagonal from the lower left to the upper right, both wound
    // counter-clockwise. Reordering the corners of one would turn it to face the other way.
    const ZUN::vVec2f corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    vPrimitive& quad = *MakeQuad();
    EXPECT_EQ(quad.CreateVertices(6, vVertexDeclaration::PositionNormalUV()), kStatusOk);
    // Clip positions from -1 to 1 become texture coordinates from 0 to 1, so a test that reads the
    // picture at x = -0.5 sees the texture at u = 0.25. The normal has unit length, as 0.36 + 0.64
    // = 1, and its components can therefore serve directly as the cosines in the expected light.
    std::ranges::transform(corners, static_cast<Vertex*>(quad.LockVertices(0, 6)), [](const ZUN::vVec2f& at) {
      return Vertex{{at.x, at.y, 0}, {kNormalX, 0, kNormalZ}, {(at.x + 1) / 2, (at.y + 1) / 2}};
    });
    quad.UnlockVertices();
    quad.Prepare(/*force=*/true);
    // The node is handed back so that RenderAlone can remove it again.
    return AddNode(MakeGeometry(material, {&quad}));
  }

  /// A quad of a client effect whose fragment stage `code` reads the sampler Map, which holds a 4x1 texture of red,
  /// green, blue and yellow.
  void AddMapped(const std::string& name, const std::string& code) {
    // One name serves for the effect, its fragment source and the material. A test that calls this
    // twice needs two names, or the second call would overwrite the first one's files.
    WriteClient(name, Inherit("Basic") + "<SAMPLER><NAME>Map</NAME><SAMPLER_TYPE>sampler2D</SAMPLER_TYPE></SAMPLER>",
                "<FRAGMENT_STAGE>" + name + "</FRAGMENT_STAGE>", code);
    const Material material = ClientMaterial(name.c_str());
    material->SetParameterTexture("Map", MakeTexture({kRed, kGreen, kBlue, kYellow}, 4).Get());
    AddQuad(material);
  }

  /// A red one.
  void AddSun() {
    // Both vectors point along +x: the light is red and travels to the right, so it meets the
    // normal at a cosine of 0.6. The factor pi cancels the division by pi of a Lambert surface,
    // which leaves exactly kSunlight in the red channel of a white one.
    const auto sun = ZUN::MakeSmartPtr<vLight>();
    vLight::DirectionalLight(*sun, {1, 0, 0}, {1, 0, 0}, std::numbers::pi_v<float>, vLight::EShadowType::None, {}, 0);
    // The sun stays in the options for each later render of the test. It lights just the materials
    // that enable NumberOfDirLights; without that option they keep the viewer's light.
    m_options.lightList1.Emplace(sun.Get());
  }

  // The picture is taken before the node goes, and the removal lets the next call start without
  // this surface. Nodes that a test added by other means stay in the scene.
  test::Picture RenderAlone(const Material& material) {
    vNode3D* const node = AddLitQuad(material);
    test::Picture picture = Render();
    RemoveNode(node);
    return picture;
  }

  /// Writes the files that docs/effects.md shows: a name in backticks and a colon, then a block of code.
  void WriteDocumentedFiles() {
    std::ifstream stream(test::SourceDir() / "docs/effects.md");
    const std::string page(std::istreambuf_iterator<char>(stream), {});
    for (const std::string name : {"effects/Tinted.xml", "constant-buffers/TintedConstants.xml", "shaders/Tinted.glsl",
                                   "client-effects/Striped.xml", "shaders/Striped.glsl"}) {
      // Works from the inside out: the name in backticks, the fence after it, then the end of the
      // fence's line, which skips a language tag. The text runs from there to the next fence. If
      // the page no longer has the name, each find gives npos and substr throws, so a renamed
      // example fails the test instead of going untested.
      const size_t start = page.find('\n', page.find("```", page.find('`' + name + '`')));
      m_files.Write(name, page.substr(start, page.find("```", start) - start));
    }
  }
};

TEST_F(ClientPictureTest, TheDocumentedExamplesDraw) {
  WriteDocumentedFiles();
  const Material tinted = MakeMaterial("Tinted");
  // The texel (128, 255, 255) has to come out as (128, 128, 0). Red is kept, green halved and blue
  // dropped, so a picture of the bare texture would not pass.
  tinted->SetParameterTexture("Map", MakeTexture({{128, 255, 255}}).Get());
  EXPECT_THAT(RenderAlone(tinted).Centre(), IsAbout({128, 128, 0}));

  const Material striped = ClientMaterial("Striped");
  // Pure green leaves the other two channels at zero whatever the light. The two points read below
  // fall on different stripes: one shows the lit colour, 0.84 of green, and the other is black.
  striped->SetParameterFloat4("u_DiffuseColor", {0, 1, 0, 1});
  const test::Picture picture = RenderAlone(striped);
  EXPECT_THAT(picture.AtClip(0.25, 0), IsAbout(ToPixel(0, kAmbient + kViewerLight, 0)));
  EXPECT_THAT(picture.AtClip(0.75, 0), IsAbout(kBlack));
}

TEST_F(ClientPictureTest, TheCompilersProcessesStartWithTheFirstClientEffectNotWithTheHost) {
  // The processes stay up for the life of the process that started them, so client tests that ran before this one in
  // the same process leave theirs: the check runs in a process of its own, which runs this test alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An expectation that fails in the child marks only the child's own result, so the block turns
  // HasFailure into an exit code, which is all that the parent checks; the empty pattern accepts
  // whatever was printed. The fixture has set up the engine in the child before the block runs, so
  // finding no compilers at first shows that the engine's start alone does not launch them. _Exit
  // skips the usual flushing at exit, hence the explicit fflush.
  EXPECT_EXIT(
      {
        EXPECT_THAT(test::FindCompilers(), testing::IsEmpty());
        WriteClient("Blue", Inherit("Basic"), "<FRAGMENT_STAGE>Blue</FRAGMENT_STAGE>",
                    "void ClientColor(SurfaceData s, inout vec4 color) { color = vec4(0, 0, 1, 1); }\n");
        const Material blue = ClientMaterial("Blue");
        // They start on a thread of their own, before anything is drawn.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (test::FindCompilers().empty() && std::chrono::steady_clock::now() < deadline) {
          // Looks again every 10 ms for at most 5 seconds and goes on as soon as a process
          // appears. When time runs out the loop simply ends, and the expectation after it reports
          // the failure.
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_THAT(test::FindCompilers(), testing::Not(testing::IsEmpty()));
        AddQuad(blue, test::kLeftHalf);
        EXPECT_EQ(Render().AtClip(-0.5, 0), kBlue);
        // What failed, for the report of this test, which sees only what the process writes to its error output.
        const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int part = 0; part < result.total_part_count(); ++part) {
          const testing::TestPartResult& failure = result.GetTestPartResult(part);
          if (failure.failed())
            std::fprintf(stderr, "%s:%d: %s\n", failure.file_name(), failure.line_number(), failure.message());
        }
        std::fflush(nullptr);
        std::_Exit(HasFailure() ? EXIT_FAILURE : EXIT_SUCCESS);
      },
      testing::ExitedWithCode(EXIT_SUCCESS), "");
}

// The index is 0 in even pixel columns and 1 in odd ones, so neighbouring fragments pick different
// samplers. The sample is multiplied by zero and has no say in the colour: blue shows that the
// shader was accepted, compiled and run. The name nonuniformEXT contains the forbidden word
// uniform and must pass the word search all the same.
TEST_F(ClientPictureTest, AnIndexMarkedNonUniformSamplesAsItShould) {
  WriteClient(
      "Marked", Inherit("Basic") + "<SAMPLER><NAME>Maps[2]</NAME><SAMPLER_TYPE>sampler2D</SAMPLER_TYPE></SAMPLER>",
      "<FRAGMENT_STAGE>Marked</FRAGMENT_STAGE>",
      "void ClientColor(SurfaceData s, inout vec4 color) {\n"
      "  color = vec4(0, 0, 1, 1) + texture(Maps[nonuniformEXT(int(gl_FragCoord.x) % 2)], vec2(0.5)) * 0.0;\n}\n");
  AddQuad(ClientMaterial("Marked"));
  EXPECT_TRUE(Render().IsFilledWith(kBlue)) << TakeLog();
}

// Reading which primitive a fragment belongs to needs a capability of geometry stages, which its stage was refused.
TEST_F(ClientPictureTest, AFragmentStageReadsItsPrimitivesNumber) {
  // Triangle 0 of the quad turns blue and the next one green, so both colours must occur. An
  // effect that was refused would be drawn in the error colour, and both counts would be zero.
  WriteClient("Facets", Inherit("Basic"), "<FRAGMENT_STAGE>Facets</FRAGMENT_STAGE>",
              "void ClientColor(SurfaceData s, inout vec4 color) {\n"
              "  color = gl_PrimitiveID == 0 ? vec4(0, 0, 1, 1) : vec4(0, 1, 0, 1);\n}\n");
  AddQuad(ClientMaterial("Facets"));
  const test::Picture picture = Render();
  EXPECT_GT(picture.Count(kBlue), 0u) << TakeLog();
  EXPECT_GT(picture.Count(kGreen), 0u);
}

// Past an image lies what the device keeps beside it: a texel fetched past the texture's size reads its last texel,
// whatever the device's robustness.
TEST_F(ClientPictureTest, ATexelFetchedPastTheTextureReadsItsLastTexel) {
  // The left half asks for texel (1, 0), which is green. The right half asks for column 1048576
  // and a negative row and must get the last texel, yellow. The level is the pixel column times
  // 64, so from column 1 on it is past the only level too, and the fetch on the left also depends
  // on the level being clamped.
  AddMapped("Fetched",
            "void ClientColor(SurfaceData s, inout vec4 color) {\n"
            "  ivec2 at = s.texCoord.x < 0.5 ? ivec2(1, 0) : ivec2(1 << 20, -1 - int(gl_FragCoord.y));\n"
            "  color = vec4(texelFetch(Map, at, int(gl_FragCoord.x) * 64).rgb, 1.0);\n}\n");
  const test::Picture picture = Render();
  EXPECT_EQ(picture.AtClip(-0.5, 0), kGreen) << TakeLog();
  EXPECT_EQ(picture.AtClip(0.5, 0), kYellow);
}

// The size of a level past the texture's levels, or of a negative one, is that of its last level.
TEST_F(ClientPictureTest, TheSizeOfALevelPastTheTexturesLevelsIsThatOfItsLast) {
  // On the left the levels are 0, 1048576, 2097152 and so on by column; on the right they are -1,
  // -2 and so on by row. The texture has a single level, so each of these must measure 4 by 1, and
  // one wrong pixel would show blue.
  AddMapped("Measured",
            "void ClientColor(SurfaceData s, inout vec4 color) {\n"
            "  int level = s.texCoord.x < 0.5 ? int(gl_FragCoord.x) << 20 : -1 - int(gl_FragCoord.y);\n"
            "  color = textureSize(Map, level) == ivec2(4, 1) ? vec4(0, 1, 0, 1) : vec4(0, 0, 1, 1);\n}\n");
  EXPECT_TRUE(Render().IsFilledWith(kGreen)) << TakeLog();
}

// A geometry stage numbers its own primitives for the fragment stage, which sends them nowhere else.
TEST_F(ClientPictureTest, AGeometryStageNumbersItsPrimitives) {
  // The quad's own triangles would be numbered 0 and 1, so 7 can only come from the geometry
  // stage. The source is written by hand because WriteClient writes just the one that bears the
  // effect's name.
  m_files.Write("Numbering.glsl", "void ClientGeometry(inout vec4 corners[3]) { gl_PrimitiveID = 7; }\n");
  WriteClient("Numbered", Inherit("Basic"),
              "<GEOMETRY_STAGE>Numbering</GEOMETRY_STAGE><FRAGMENT_STAGE>Numbered</FRAGMENT_STAGE>",
              "void ClientColor(SurfaceData s, inout vec4 color) {\n"
              "  color = gl_PrimitiveID == 7 ? vec4(0, 1, 0, 1) : vec4(0, 0, 1, 1);\n}\n");
  AddQuad(ClientMaterial("Numbered"));
  EXPECT_TRUE(Render().IsFilledWith(kGreen)) << TakeLog();
}

// Both sources paint blue and differ only in whether the uniform declaration is commented out, so
// the colour on the right comes from the refusal alone. A material can still be made from the
// refused effect, while loading it directly gives null.
TEST_F(ClientPictureTest, ARefusedEffectDrawsAsTheErrorEffectBesideOneThatIsNot) {
  const std::string blue = "void ClientColor(SurfaceData s, inout vec4 color) { color = vec4(0, 0, 1, 1); }\n";
  WriteClient("Good", Inherit("Basic"), "<FRAGMENT_STAGE>Good</FRAGMENT_STAGE>", blue + "// uniform int x;");
  WriteClient("Bad", Inherit("Basic"), "<FRAGMENT_STAGE>Bad</FRAGMENT_STAGE>", blue + "uniform int x;");
  AddQuad(ClientMaterial("Good"), test::kLeftHalf);
  AddQuad(ClientMaterial("Bad"), test::kRightHalf);
  const test::Picture picture = Render();
  EXPECT_EQ(picture.AtClip(-0.5, 0), kBlue);
  EXPECT_EQ(picture.AtClip(0.5, 0), kRed);
  EXPECT_EQ(vQOVALoader::LoadEffect(EFormat::PQOVA_1, "Bad", false), nullptr);
  EXPECT_THAT(TakeLog(), HasSubstr("Shader Bad - Use of string 'uniform' is forbidden"));
}

// Follows one effect through three versions of its source: an accepted one, a refused one and an
// accepted one again. Each call of the lambda overwrites the same files, and a change counts only
// after Refresh.
TEST_F(ClientPictureTest, ASourceThatAReloadRefusesIsNotCompiledForALaterPermutation) {
  const auto write = [&](const std::string& color, const std::string& rest) {
    WriteClient("Turncoat", Inherit("Basic"), "<FRAGMENT_STAGE>Turncoat</FRAGMENT_STAGE>",
                "void ClientColor(SurfaceData s, inout vec4 color) { color = vec4(" + color + ", 1); }\n" + rest);
  };
  write("0, 0, 1", "");
  const Material material = ClientMaterial("Turncoat");
  AddQuad(material);
  EXPECT_EQ(Render().Centre(), kBlue);

  // The declaration is valid GLSL and is refused for its name alone, whose first word is barrier.
  // The permutation that was compiled before goes on drawing blue, not the new green.
  write("0, 1, 0", "int barrierCount;");
  vShaderBuilder::Instance()->Refresh(false);
  EXPECT_THAT(TakeLog(), HasSubstr("Use of string 'barrier' is forbidden"));
  EXPECT_EQ(Render().Centre(), kBlue);
  // No source reads this option, so its one effect is to ask for a permutation that has not been
  // compiled yet. The refused text may not be used for it, and neither old blue nor new green may
  // appear.
  material->EnableOption("Unused");
  EXPECT_EQ(Render().Centre(), kCyan);  // the effect "error"

  // Once the text is acceptable again, the permutation that had fallen back to the error effect is
  // compiled and drawn.
  write("0, 1, 0", "");
  vShaderBuilder::Instance()->Refresh(false);
  EXPECT_EQ(Render().Centre(), kGreen);
}

TEST_F(ClientPictureTest, EveryModelIsTexturedAndLitByTheViewerOrByTheRequestsLights) {
  AddSun();
  for (const char* name : {"HOBLook0", "BaseShaded", "EKomuPBR", "LegacyShaded"}) {
    SCOPED_TRACE(name);
    const bool isPhysical = name == std::string("EKomuPBR");
    const int tolerance = isPhysical ? 6 : 2;  // even a rough dielectric has a faint sheen
    // LegacyShaded alone is a version 0 effect and has to be loaded in that format.
    const Material material = vMaterial::CreateInstance(vQOVALoader::LoadEffect(
        name == std::string("LegacyShaded") ? EFormat::PQOVA_0 : EFormat::PQOVA_1, name, false));
    if (isPhysical) material->SetParameterFloat("u_Roughness", 1);
    material->EnableOption("UseTexture");
    // Two equal texels on each side keep filtering from mixing colours: u = 0.25 lies on the
    // border of the first two texels, which are both yellow.
    material->SetParameterTexture("DiffuseMap", MakeTexture({kYellow, kYellow, kBlue, kBlue}, 4).Get());
    const test::Picture byViewer = RenderAlone(material);
    const double full = kAmbient + kViewerLight;
    EXPECT_THAT(byViewer.AtClip(-0.5, 0), IsAbout(ToPixel(full, full, 0), tolerance));
    EXPECT_THAT(byViewer.AtClip(0.5, 0), IsAbout(ToPixel(0, 0, full), tolerance));

    // The sun now replaces the viewer's light: red is 0.2 + 0.6 = 0.8, or 204, and green falls
    // from 0.84 to the ambient 0.2, or 51. The option makes room for two lights while AddSun gave
    // one, which must add nothing for the second.
    material->EnableOption("NumberOfDirLights", 2);
    EXPECT_THAT(RenderAlone(material).AtClip(-0.5, 0), IsAbout(ToPixel(kAmbient + kSunlight, kAmbient, 0), tolerance));
  }
}

TEST_F(ClientPictureTest, RaysSeeAnInheritingEffectAsItIsRasterised) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  TraceAndDraw();
  // ModelSurface is the model's own version of the function that this source replaces, so the
  // model's texturing still runs before green is halved.
  m_files.Write("Dimmed.glsl", "void ClientSurface(inout SurfaceData s) { ModelSurface(s); s.color.g *= 0.5; }");
  // The same source is listed in both techniques, since the traced picture takes its code from RT
  // and the rasterised one from Default. Leaving it out of one would make the two pictures differ
  // in green.
  m_files.Write("client-effects/Dimmed.xml", test::Document("PQOVA", Inherit("EKomuPBR") + R"(
    <TECHNIQUE><NAME>Default</NAME><PASS><COMMONS>Dimmed</COMMONS></PASS></TECHNIQUE>
    <TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS><COMMONS>Dimmed</COMMONS></RAYTRACING_PASS></TECHNIQUE>)"));
  const Material material = ClientMaterial("Dimmed");
  material->SetParameterFloat("u_Roughness", 1);
  material->SetParameterFloat4("u_BaseColor", {0.5f, 1, 1, 1});
  material->EnableOption("NumberOfDirLights");
  material->EnableOption("UseTexture");
  material->SetParameterTexture("DiffuseMap", MakeTexture({kYellow, kYellow, kBlue, kBlue}, 4).Get());
  AddSun();
  AddLitQuad(material);
  // Covers the top quarter of the picture in front of the lit quad, so that the traced picture
  // also has to show the error effect.
  AddQuad(ClientMaterial("pqovaError"), {.bottom = 0.5f, .z = 0.5f});

  const test::Picture rasterised = Render();
  const test::Picture traced = ReadTarget("Traced");
  // Yellow times the base colour gives (0.5, 1, 0), and the client's source halves green, so both
  // channels reflect half of their light: red 0.8 / 2 = 0.4, or 102, and green 0.2 / 2 = 0.1, or
  // about 26.
  EXPECT_THAT(traced.AtClip(-0.5, 0), IsAbout(ToPixel((kAmbient + kSunlight) / 2, kAmbient / 2, 0), 6));
  EXPECT_THAT(traced.AtClip(-0.5, 0), IsAbout(rasterised.AtClip(-0.5, 0)));
  EXPECT_THAT(traced.AtClip(0.5, 0), IsAbout(rasterised.AtClip(0.5, 0)));
  EXPECT_EQ(traced.AtClip(0, 0.75), kRed);
}

// Rays hit only triangles, which run no intersection shader: a client's is told once when its file is read, and not
// compiled, so that one which would not compile keeps nothing from tracing.
TEST_F(ClientPictureTest, AnIntersectionStageIsToldAndNotCompiled) {
  if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
  TraceAndDraw();
  // The common source calls a function that only the closest hit source defines, so it needs the
  // prototype. Blue in the traced picture shows that the two were joined.
  m_files.Write("BlueCall.glsl",
                "void BlueHit(inout vec4 color);\n"
                "void ClientColor(SurfaceData surface, inout vec4 color) { BlueHit(color); }\n");
  m_files.Write("BlueHit.glsl", "void BlueHit(inout vec4 color) { color = vec4(0.0, 0.0, 1.0, 1.0); }\n");
  // Would fail to compile if it were ever tried, which makes the blue picture proof that it was
  // left out.
  m_files.Write("Crossing.glsl", "This is no GLSL.");
  const std::string path = m_files.Write(
      "client-effects/Crossed.xml",
      test::Document("PQOVA", Inherit("EKomuPBR") +
                                  "<TECHNIQUE><NAME>Default</NAME><PASS><LIGHTING>true</LIGHTING></PASS></TECHNIQUE>"
                                  "<TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS><COMMONS>BlueCall</COMMONS>"
                                  "<CLOSEST_HIT_STAGE>BlueHit</CLOSEST_HIT_STAGE>"
                                  "<INTERSECTION_STAGE>Crossing</INTERSECTION_STAGE></RAYTRACING_PASS></TECHNIQUE>"));
  AddQuad(ClientMaterial("Crossed"));
  Render();
  EXPECT_TRUE(ReadTarget("Traced").IsFilledWith(kBlue));
  const std::string log = TakeLog();
  // The pattern has to match the whole log, so a second warning or a compiler error would fail
  // here.
  EXPECT_THAT(log, testing::MatchesRegex(path + ":[0-9]+: warning: INTERSECTION_SHADER 'Crossing' is not compiled: "
                                                "rays hit only triangles, which run no intersection shader "
                                                "\\(technique 'RT', pass 1 'Default'\\)\n"));
}

TEST_F(ClientPictureTest, VertexAndGeometryEntryPointsMoveTheMeshAndMacrosReachTheSources) {
  m_files.Write("Lower.glsl",
                "void ClientGeometry(inout vec4 corners[3]) { for (int i = 0; i < 3; ++i) corners[i].y -= 1.0; }");
  WriteClient("Mover", kVersion1,
              R"(<VERTEX_STAGE>Mover</VERTEX_STAGE><GEOMETRY_STAGE>Lower</GEOMETRY_STAGE><LIGHTING>false</LIGHTING>
    <MACRO_LIST><MACRO><DEFINE>PAINT</DEFINE><CONTENT>vec4(0, 0.5, 0, 1)</CONTENT></MACRO></MACRO_LIST>)",
              "void ClientVertex(inout VertexData vertex) { vertex.position.x += 1.0; vertex.color = PAINT; }");
  // The quad first covers x and y from -1 to 1. The vertex code moves it to x from 0 to 2 and the
  // geometry code to y from -2 to 0, which leaves the lower right quarter in view and three
  // quarters black. If either stage did not run, the count of black pixels would be wrong.
  const test::Picture picture = RenderAlone(ClientMaterial("Mover"));
  EXPECT_THAT(picture.AtClip(0.5, -0.5), IsAbout({0, 128, 0}));
  EXPECT_EQ(picture.Count(kBlack), kSize * kSize * 3 / 4);
}

// Both quads have the same depth and are added in the same order each time, so the order of
// drawing cannot explain two different winners; only the offset can.
TEST_F(ClientPictureTest, APolygonOffsetDecidesBetweenSurfacesOfOneDepth) {
  for (const auto& [offset, winner] : {std::pair("Frontward0", kWhite), std::pair("Backward0", kBlue)}) {
    WriteClient(offset, kVersion1, "<POLYGON_OFFSET>" + std::string(offset) + "</POLYGON_OFFSET>");
    vNode3D* const nodes[] = {AddQuad(FlatMaterial(kBlue)), AddQuad(ClientMaterial(offset))};
    EXPECT_TRUE(Render().IsFilledWith(winner)) << offset;
    for (vNode3D* node : nodes) RemoveNode(node);
  }
}

TEST_F(ClientPictureTest, EveryFeatureReachesTheClientsShader) {
  const std::pair<std::string, std::string> features[] = {
      {"IBL_CONTROL", "PQOVA_ENABLE_IBL_CONTROL"},
      {"BRDF_CONTROL", "PQOVA_ENABLE_BRDF_CONTROL"},
      {"BLINN_PHONG_NDF", "PQOVA_ENABLE_BLINN_PHONG_NDF"},
      {"CUSTOM_BRDF_LAYER", "PQOVA_ENABLE_CUSTOM_BRDF_LAYER"},
      {"IBL_MIRROR_MAP", "PQOVA_ENABLE_IBL_MIRROR_MAP"},
      {"DISABLE_GLOSSINESS_SMOOTHING", "V_DISABLE_GLOSSINESS_SMOOTHING"},
      {"ENABLE_TANGENT_SPACE", "NeedTangentSpace"},
      {"TRANSPARENT_MANUAL_ZTEST", "ManualZTest"},
      {"ACCESS_MIRROR_MAP", "MirrorMapAccess"},
      {"HIGH_PRECISION_CAMERA", "HighPrecisionCamera"}};
  // Each feature adds one element to the pass and one factor to the green channel. A define that
  // is missing keeps the shader from compiling, and one that is 0 turns the picture black, so
  // plain green needs all ten.
  std::string pass = "<COMMONS>Ocean</COMMONS>", product = "1";
  for (const auto& [element, define] : features) {
    pass += "<" + element + ">true</" + element + ">";
    product += " * " + define;
  }
  // The name is one of those that may use the advanced features.
  WriteClient("Ocean", Inherit("EKomuPBR"), pass,
              "void ClientColor(SurfaceData s, inout vec4 color) { color = vec4(0, " + product + ", 0, 1); }");
  const Material material = ClientMaterial("Ocean");
  // The two options make the shader compile with vertex colours and spot lights on top of the ten
  // features.
  material->EnableOption("VertexColor");
  material->EnableOption("NumberOfSpotLights");
  EXPECT_TRUE(RenderAlone(material).IsFilledWith(kGreen));
}

}  // namespace
