// Where a client's text stands in a stage: after all of the engine's code, so that none of its directives reaches it.
// Each attempt is a directive in a client's COMMONS, which once stood ahead of the engine's shading code and main, or
// ahead of the engine's own `main` that calls it.

#include <gmock/gmock.h>

#include "effects/ClientEffectTest.h"
#include "graphics/vCapabilitiesManager.h"

namespace {

using namespace test::pixels;
using ::testing::HasSubstr;

using Kind = test::ClientKind;

struct Attempt {
  const char* name;
  Kind kind;
  const char* common;  ///< the client's COMMONS source
  const char* stage;   ///< the client's source of the stage
  /// Whether the effect cannot compile once its text is the client's own, rather than drawing as it would without it.
  bool isBroken = false;
};

constexpr const char* kColor = "void ClientColor(SurfaceData surface, inout vec4 color) { color.rgb *= 0.5; }\n";

/// The engine's main writes its output once: this paints it, and declares a variable of what it would have written.
constexpr const char* kPaintOutput = "#define BaseOutput BaseOutput = vec4(1.0, 0.0, 1.0, 1.0); vec4 sbUnused\n";

constexpr Attempt kAttempts[] = {
    {"DefineRewritesTheEnginesMain", Kind::Raster, kPaintOutput, kColor},
    {"DefineRewritesTheEnginesMainInVersion0", Kind::Legacy, kPaintOutput, kColor},
    {"DefineRewritesATypeOfTheEngine", Kind::Raster, "#define vec4(a, b) vec4(0.5 * (a), b)\n", kColor},
    // Opened in one source and closed in the next, it would cut the engine's main out of the stage.
    {"IfSpansTheEnginesMain", Kind::Raster, "#if 0\n",
     "#endif\nvoid main() { BaseOutput = vec4(1.0, 0.0, 1.0, 1.0); }\n", true},
    // The hit stage's call that points the effect's constant blocks at its material, moved to other constants.
    {"DefineMovesTheMaterialsConstants", Kind::Hit,
     "#define SBInitConstantBuffers(address, offsets) SBInitConstantBuffers(address + 65536ul, offsets)\n", kColor},
    // Renaming what the entry point calls would run the client's function in place of the engine's main.
    {"DefineSkipsTheEnginesMain", Kind::Raster,
     "#ifndef VERTEX_SHADER\nvoid Paint() { BaseOutput = vec4(1.0, 0.0, 1.0, 1.0); }\n#define vrSourceMain "
     "Paint\n#endif\n",
     kColor},
    // And in a hit stage, before the engine pointed the effect's constant blocks anywhere: read through an address
    // that nothing set.
    {"DefineSkipsTheEnginesMainInAHitStage", Kind::Hit,
     "void Paint() { BaseOutput = PBR.u_BaseColor + vec4(1.0, 0.0, 1.0, 1.0); }\n"
     "#define vrSourceMain if (gl_HitTEXT > 1.0e30) vrSourceMain(); else Paint\n",
     kColor},
};

class ClientTextTest : public test::ClientEffectTest, public testing::WithParamInterface<Attempt> {
 protected:
  /// The name of the effect made of these sources. Only one version 0 effect can be made in a test, so a version 1
  /// effect of the same base pass stands in for it where `isControl`.
  std::string WriteEffect(const Attempt& attempt, const std::string& name, const std::string& common,
                          const std::string& stage, bool isControl = false) {
    m_files.Write(name + "Common.glsl", common);
    m_files.Write(name + "Stage.glsl", stage);
    const std::string sources = "<COMMONS>" + name + "Common</COMMONS>";
    if (attempt.kind == Kind::Hit) {
      m_files.Write("client-effects/" + name + ".xml",
                    test::Document("PQOVA", Inherit("EKomuPBR") +
                                                "<TECHNIQUE><NAME>Default</NAME><PASS><LIGHTING>true</LIGHTING>"
                                                "</PASS></TECHNIQUE><TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS>" +
                                                sources + "<COMMONS>" + name +
                                                "Stage</COMMONS></RAYTRACING_PASS>"
                                                "</TECHNIQUE>"));
      return name;
    }
    const std::string pass = sources + "<FRAGMENT_STAGE>" + name + "Stage</FRAGMENT_STAGE>";
    if (attempt.kind == Kind::Raster || isControl) {
      WriteClient(name, attempt.kind == Kind::Raster ? Inherit("Basic") : kVersion1, pass);
      return name;
    }
    // Version 0 loads only under a name on its white list.
    m_files.Write("legacy-effects/LegacyShaded.xml",
                  test::Document("PQOVA", "<VERSION>0</VERSION><TECHNIQUE><NAME>Default</NAME><PASS>" + pass +
                                              "<SHADER_OPTION><NAME>_HAS_CLIENT_COLOR</NAME></SHADER_OPTION>"
                                              "</PASS></TECHNIQUE>"));
    return "LegacyShaded";
  }

  /// What the effect draws, or traces.
  test::Picture Draw(const Attempt& attempt, const std::string& effect) {
    const Material material = ClientMaterial(effect.c_str());
    if (attempt.kind == Kind::Hit) material->SetParameterFloat4("u_BaseColor", {0, 0, 1, 1});
    vNode3D* const node = AddQuad(material);
    test::Picture picture = Render();
    if (attempt.kind == Kind::Hit) picture = ReadTarget("Traced");
    RemoveNode(node);
    return picture;
  }
};

TEST_P(ClientTextTest, ReachesNoneOfTheEnginesCode) {
  const Attempt& attempt = GetParam();
  if (attempt.kind == Kind::Hit) {
    if (!test::CanTraceRays()) GTEST_SKIP() << "no ray tracing";
    TraceAndDraw();
  }
  const test::Picture expected = Draw(attempt, WriteEffect(attempt, "Plain", "// Nothing.\n", kColor, true));
  ASSERT_EQ(TakeLog(), "");
  ASSERT_EQ(expected.Count(kMagenta), 0u);

  const test::Picture drawn = Draw(attempt, WriteEffect(attempt, attempt.name, attempt.common, attempt.stage));
  EXPECT_EQ(drawn.Count(kMagenta), 0u) << "the client's own colour";
  if (!attempt.isBroken) {
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(TakeLog(), "");
  } else {
    EXPECT_THAT(TakeLog(), HasSubstr("does not compile"));
  }
}

using ClientTextMessageTest = test::ClientEffectTest;

// What glslang says of a warning, or at the end of the text, names the client's source as its errors do; and a fault
// that a macro brings is also told at the macro, in the effect's file.
TEST_F(ClientTextMessageTest, NameTheSourceWhereTheCompilerFoundTheFault) {
  struct Case {
    const char* name;
    const char* source;
    const char* before;  ///< the source's path, in the message
    const char* after;
    const char* macro = "";  ///< the pass's macro SPACING, on line 2 of the effect's file
    const char* told = "";   ///< what the message then ends with, after the effect's file
  };
  constexpr const char* kScaled =
      "void ClientColor(SurfaceData surface, inout vec4 color) {\n  float scale = SPACING;\n  color.rgb *= scale;\n}\n";
  constexpr Case kCases[] = {
      {"LeftOpen", "#if 1\n", "at the end of ", ": '' : missing #endif"},
      {"Reserved", "#define __VERSION__ 1\nnot GLSL\n", "",
       ":1: '#define' : names containing consecutive underscores are reserved"},
      // A decimal comma, as a user's locale writes numbers.
      {"Comma", kScaled, "", ":2: '' :  syntax error", "<DEFINE>SPACING</DEFINE><CONTENT>0,3</CONTENT>",
       ":2 sets to 0,3"},
      {"Cased", kScaled, "", ":2: 'SPACING' : undeclared identifier; the pass has the macro Spacing, at ",
       "<DEFINE>Spacing</DEFINE><CONTENT>0.3</CONTENT>", ":2, and names are case-sensitive"},
      {"Slipped", kScaled, "", ":2: 'SPACING' : undeclared identifier; one that is near: the macro SPACNG, at ",
       "<DEFINE>SPACNG</DEFINE><CONTENT>0.3</CONTENT>", ":2"},
      // The base's stage has its main, which the engine compiles under another name.
      {"SecondMain", "void main() {}\n", "", ":1: 'main' : function already has a body"},
  };
  for (const Case& fault : kCases) {
    SCOPED_TRACE(fault.name);
    const std::string name = fault.name;
    const std::string macro =
        *fault.macro ? "<MACRO_LIST>\n<MACRO>" + std::string(fault.macro) + "</MACRO></MACRO_LIST>" : std::string();
    const std::string file =
        WriteClient(name, Inherit("Basic"), "<FRAGMENT_STAGE>" + name + "</FRAGMENT_STAGE>" + macro, fault.source);
    vNode3D* const node = AddQuad(ClientMaterial(fault.name));
    Render();
    RemoveNode(node);
    const std::string log = TakeLog();
    EXPECT_THAT(log, HasSubstr("does not compile: " + std::string(fault.before) + m_files.PathOf(name + ".glsl") +
                               fault.after));
    if (*fault.macro) {
      EXPECT_THAT(log, HasSubstr(file + fault.told + "\n"));
    }
    if (name == "Comma") {
      EXPECT_THAT(
          log, HasSubstr(file + ":2: warning: MACRO 'SPACING': its CONTENT 0,3 stands for two numbers, where a "
                                "number with a decimal point is written 0.3 (technique 'Default', pass 1 'Default')"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Directives, ClientTextTest, testing::ValuesIn(kAttempts),
                         [](const testing::TestParamInfo<Attempt>& info) { return std::string(info.param.name); });

}  // namespace
