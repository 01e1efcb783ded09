/*
 * Gives client effect files to the reader and checks either the description that it fills or the
 * words with which it refuses. A test writes an effect with its source, loads it into m_desc, and
 * looks at the first pass or at the log. Little is drawn here, so many sources are only fragments
 * that the reader's search can find and no compiler would accept. TakeLog empties the log, which
 * is why the loops call it after each case: the counts of the next case would otherwise include
 * old messages. The tests at the end change the engine's own data and therefore start the engine
 * late.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "effects/ClientEffectTest.h"
#include "effects/client/ClientConfig.h"
#include "effects/client/vSAXPQOVA1Handler.h"
#include "support/EngineDataCopy.h"

namespace {

using test::DefinesOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The strings go into the XML as they are, so they must not contain markup characters. Each call
// makes a list of its own, and joining two calls gives a pass with two lists.
std::string Macro(const std::string& name, const std::string& content) {
  return "<MACRO_LIST><MACRO><DEFINE>" + name + "</DEFINE><CONTENT>" + content + "</CONTENT></MACRO></MACRO_LIST>";
}

class ClientReaderTest : public test::ClientEffectTest {
 protected:
  /// The first pass's defines after the two that it has from the base effect.
  std::vector<std::string> AddedDefines() const {
    const std::vector<std::string> defines = DefinesOf(FirstPass());
    // Needs a pass with at least those two defines, so call it only after a Load that succeeded.
    return {defines.begin() + 2, defines.end()};
  }
};

TEST_F(ClientReaderTest, APassIsTheBasePassWithTheClientsSourcesAndFeaturesBehindIt) {
  // The name is one of those that may use the advanced features.
  ASSERT_TRUE(Load(WriteClient("Ocean", std::string(kVersion1) + "<SAMPLER><NAME>Foam</NAME></SAMPLER>",
                               R"(
    <FRAGMENT_STAGE>Ocean</FRAGMENT_STAGE><LIGHTING>false</LIGHTING><IBL_CONTROL>true</IBL_CONTROL><BRDF_CONTROL>false</BRDF_CONTROL>
    <POLYGON_OFFSET>Backward0</POLYGON_OFFSET><POLYGON_OFFSET>Neutral</POLYGON_OFFSET><POST_OPAQUE/>
    <MAKE_ALPHA_TEST>true</MAKE_ALPHA_TEST><TRANSPARENT_MANUAL_ZTEST>true</TRANSPARENT_MANUAL_ZTEST>
    <SAMPLER_ASSIGNMENT><SAMPLER>Foam</SAMPLER><STATES>BaseTiled</STATES></SAMPLER_ASSIGNMENT>)" +
                                   Macro("Waves", "vec2(1.5, -2)"))));

  const vEffectPass& pass = FirstPass();
  // Only what is switched on leaves a define: BRDF_CONTROL is false and adds nothing, while
  // turning LIGHTING off has a define of its own. POLYGON_OFFSET is given twice and still yields a
  // single define.
  EXPECT_THAT(AddedDefines(), ElementsAre("_PQOVA_NOLIGHTING=1", "PQOVA_ENABLE_IBL_CONTROL=1",
                                          "FragmentDepthOffsetForSurface=2", "ManualZTest=1"));
  EXPECT_THAT(pass.stageShaders[0], ElementsAre("ClientBaseVertex"));
  // The client's source comes last, so it can use what the base sources declare. The vertex stage
  // keeps its base source alone and is not marked as used, because the client supplied nothing for
  // it.
  EXPECT_THAT(pass.stageShaders[1], ElementsAre("ClientBaseShading", "ClientBaseFragment", "Ocean"));
  EXPECT_TRUE(!pass.stageUsed[0] && pass.stageUsed[1]);
  EXPECT_EQ(pass.macros[0].first, "Waves");
  EXPECT_EQ(pass.macros[0].second, "vec2(1.5, -2)");
  EXPECT_EQ(m_desc.techniques.Count(), 1u);
  EXPECT_THAT(m_desc.samplerNames, ElementsAre("Foam"));
  EXPECT_TRUE(m_desc.constantBufferNames.IsEmpty() && !m_desc.constantBuffers.IsEmpty());

  EXPECT_TRUE(m_desc.makeAlphaTest && m_desc.transparentManualZTest);
  EXPECT_EQ(pass.depthStencilState, "dstModified");
  // The manual depth test replaces the fixed one, so the expected state is the default with only
  // depthTest turned off. The reader appends it to the description under a name of its own, and
  // the pass refers to it by that name.
  auto untested = vDepthStencilState::Desc::Default();
  untested.depthTest = false;
  EXPECT_EQ(m_desc.depthStencilStates.Last().name, "dstModified");
  EXPECT_EQ(m_desc.depthStencilStates.Last().desc, untested);
}

TEST_F(ClientReaderTest, EntryPointsAreFoundInTheSourcesOfTheirStageUnlessTheyAreNamed) {
  const std::string fragment = "<FRAGMENT_STAGE>Own</FRAGMENT_STAGE>";
  const std::string all = "void ClientVertex() void ClientGeometry() void ClientColor()";
  // Each case is a pass, the text of its source, and the defines expected. A name counts when
  // white space or a comment stands before it and an opening bracket follows, with white space
  // allowed between; inside comments or a longer name it does not. The defines come in a fixed
  // order, surface before colour, whatever the order in the source. A stage sees only its own
  // entry points, and commons serve vertex and fragment but not geometry. In the last case the
  // fragment list replaces the search for that stage alone: ClientLight counts though no source
  // has it, and ClientColor does not.
  const std::tuple<std::string, std::string, std::vector<std::string>> cases[] = {
      {fragment, "void\tClientColor \n(", {"_HAS_CLIENT_COLOR=1"}},
      {fragment, "void//c\nClientColor( void/**/ClientSurface(", {"_HAS_CLIENT_SURFACE=1", "_HAS_CLIENT_COLOR=1"}},
      {fragment, "ClientColor( xClientColor( ClientColor; /* ClientColor( */ // ClientColor(", {}},
      {fragment, all, {"_HAS_CLIENT_COLOR=1"}},
      {"<TESS_CONTROL_STAGE>Own</TESS_CONTROL_STAGE><TESS_EVALUATION_STAGE>Own</TESS_EVALUATION_STAGE>",
       all,
       {"_HAS_CLIENT_VERTEX=1"}},
      {"<GEOMETRY_STAGE>Own</GEOMETRY_STAGE>", all, {"_HAS_CLIENT_GEOMETRY=1"}},
      {"<COMMONS>Own</COMMONS>", all, {"_HAS_CLIENT_VERTEX=1", "_HAS_CLIENT_COLOR=1"}},
      {"<COMMONS>Own</COMMONS><MANUAL_ENTRY_POINTS><FRAGMENT_ENTRIES><ENTRY_NAME>ClientLight</ENTRY_NAME></"
       "FRAGMENT_ENTRIES></MANUAL_ENTRY_POINTS>",
       all,
       {"_HAS_CLIENT_VERTEX=1", "_HAS_CLIENT_LIGHT=1"}}};
  int number = 0;
  // The tuple is copied, not bound by reference, because the pass text is edited below.
  for (auto [pass, source, expected] : cases) {
    const std::string name = "Own" + std::to_string(number++);  // the builder remembers sources
    // Turns each Own into the numbered name, such as Own3. The search goes on behind the inserted
    // text, which itself begins with Own and would otherwise be found again without end.
    for (size_t at = pass.find("Own"); at != std::string::npos; at = pass.find("Own", at + name.size()))
      pass.replace(at, 3, name);
    ASSERT_TRUE(Load(WriteClient(name, kVersion1, pass, source)));
    EXPECT_THAT(AddedDefines(), ElementsAreArray(expected)) << pass << source;
  }
  TakeLog();  // the entry points in sources of other stages, each told
}

TEST_F(ClientReaderTest, AnEntryPointThatTheModelHasTooGetsTheModelsVersionRenamed) {
  // The source starts with a space because a name at the very start of the text would not be
  // counted.
  ASSERT_TRUE(Load(WriteClient("Heir", Inherit("Basic"), "<COMMONS>Heir</COMMONS>", " ClientColor( ClientSurface(")));
  // Heir has its own surface and colour functions, and the light function comes from the model.
  // Only the surface function exists in both, so only it gets the define that carries the model's
  // name, and the model's version stays callable beside the client's.
  EXPECT_THAT(AddedDefines(), ElementsAre("PQOVA1Inherit_BaseShaded=1", "_HAS_CLIENT_SURFACE=1", "_HAS_CLIENT_COLOR=1",
                                          "_HAS_CLIENT_LIGHT=1", "HAS_CLIENT_SURFACE_BaseShaded=1"));
  // The model stands before the client's source, which can therefore call the model's functions.
  EXPECT_THAT(FirstPass().commonShaders, ElementsAre("ClientInterface", "BaseShaded", "Heir"));
  EXPECT_THAT(m_desc.constantBufferNames, ElementsAre("BaseShadedConstants"));
}

TEST_F(ClientReaderTest, AFileThatBreaksARuleIsRefusedWithTheReason) {
  // Serves several cases: found under its exact name it is refused for its content, and under a
  // wrong case or with two letters swapped it is the suggestion in the message.
  m_files.Write("Stores.glsl", "void f() { imageStore(); }");
  // A folder with the name of a source exists but cannot be read, which must be told apart from a
  // source that does not exist.
  std::filesystem::create_directories(m_files.Path() / "Folder.glsl");
  // Each case gives what stands before the techniques, what stands in the pass, and the start of
  // the reason. The first shows that a file without a VERSION counts as version 0. The same
  // forbidden word is worded differently for a stage and for COMMONS, so both are listed.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"", "", "PQOVA version 0 is unsupported by this loader (only versions between 1 and 1 are supported)."},
      {Inherit("BaseShaded"), "",
       "Unable to inherit from model 'BaseShaded', it must be preloaded. The preloaded models are None, Basic, "
       "EKomuPBR."},
      {kVersion1, Macro("A B", "1"), "Macro name 'A B' is not authorized due to ' ' character usage"},
      {kVersion1, Macro("A", "1;"), "Macro content '1;' is not authorized due to ';' character usage"},
      // A character of several bytes is shown whole, so that the message stays UTF-8.
      {kVersion1, Macro("A", "1\u2028"), "Macro content '1\u2028' is not authorized due to '\u2028' character usage"},
      {kVersion1, Macro("A", "1") + Macro("A", "2"), "Macro 'A' is defined at least twice"},
      {kVersion1,
       "<MANUAL_ENTRY_POINTS><VERTEX_ENTRIES><ENTRY_NAME>ClientColor</ENTRY_NAME></VERTEX_ENTRIES></"
       "MANUAL_ENTRY_POINTS>",
       "Entry point 'ClientColor' doesn't exist for vertex stage"},
      {kVersion1, "<COMMONS>Absent</COMMONS>", "COMMONS : Shader Absent does not exist"},
      {kVersion1, "<COMMONS>stores</COMMONS>",
       "COMMONS : Shader stores does not exist (" + m_files.PathOf("Stores.glsl") +
           " names it but for letter case, and names are case-sensitive)"},
      {kVersion1, "<COMMONS>Sotres</COMMONS>",
       "COMMONS : Shader Sotres does not exist (" + m_files.PathOf("Stores.glsl") + " is near)"},
      {kVersion1, "<COMMONS>Folder</COMMONS>", "COMMONS : Shader Folder cannot be read"},
      {kVersion1, "<FRAGMENT_STAGE>Stores.glsl</FRAGMENT_STAGE>",
       "shader source 'Stores.glsl': a name is a letter or an underscore, then letters, digits and underscores (a "
       "source is named without its extension: 'Stores')"},
      {kVersion1, "<FRAGMENT_STAGE>Stores</FRAGMENT_STAGE>",
       "Shader Stores - Use of string 'imageStore' is forbidden by PQOVA V1 specifications"},
      // The engine traces the rays and runs the computations.
      {kVersion1, "<RAYGEN_STAGE>Bad</RAYGEN_STAGE>",
       "RAYGEN_SHADER 'Bad' is refused: it is a stage that client code may not supply (technique 'Default', pass 1 "
       "'Default')"},
      {kVersion1, "<FRAGMENT_STAGE>Bad</FRAGMENT_STAGE><MISS_STAGE>Bad</MISS_STAGE>",
       "MISS_SHADER 'Bad' is refused: it is a stage that client code may not supply"},
      {kVersion1, "<COMPUTE_STAGE>Bad</COMPUTE_STAGE>", "COMPUTE_SHADER 'Bad' is refused"},
      {kVersion1, "<COMMONS>Stores</COMMONS>",
       "Shader Stores - Use of string 'imageStore' is forbidden by PQOVA norm (technique 'Default', pass 1 'Default')"},
      {kVersion1, "<ENABLE_TANGENT_SPACE>false</ENABLE_TANGENT_SPACE>", "element 'ENABLE_TANGENT_SPACE'"}};
  for (const auto& [head, pass, message] : cases) {
    const std::string path = WriteClient("Bad", head, pass);
    EXPECT_FALSE(Load(path)) << message;
    // Exactly two messages may name the file. A third would mean that one mistake was reported
    // again by a later step.
    EXPECT_EQ(m_log.Count(path), 2u) << "the reason, and that the file is refused: " << message;
    EXPECT_EQ(m_log.Count("SHADER FILE NOT FOUND"), 0u) << message;
    EXPECT_THAT(TakeLog(), HasSubstr(path + ":1: error: " + message));
  }

  // Without a VERSION the file is accepted as version 0, so its name, which is not on the list, is
  // what refuses it. The next file has a listed name and the wrong version, which isolates the
  // other reason.
  EXPECT_FALSE(Load(WriteClient("Unlisted", "", ""), EFormat::PQOVA_0));
  EXPECT_THAT(TakeLog(), HasSubstr("Unlisted.xml is not in PQOVA V0 white list, please migrate it on PQOVA V1 norm."));
  EXPECT_FALSE(Load(WriteClient("LegacyShaded", kVersion1, ""), EFormat::PQOVA_0));
  EXPECT_EQ(m_log.Count("version 1 is unsupported by this loader (only versions between 0 and 0"), 1u)
      << "at VERSION, and not again for the pass that it fails";
  TakeLog();
}

// A forbidden word counts where it stands as a whole word of a name, with capitals, digits and
// underscores as the borders. So memoryBarrierShared splits into memory, Barrier and Shared and is
// refused for the second, uniform2 is refused for uniform, and uniforms or framebufferColor pass
// because the word is only part of a longer one.
TEST_F(ClientReaderTest, ABlackListedWordIsFoundAsANameOrItsWordsNeverInsideALongerWord) {
  // The source, and the word that it is refused for, or nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"float a = float(nonuniformEXT(i));", ""},
      {"float undefinedValue; vec4 framebufferColor; int uniforms; bool atomically;", ""},
      {"// uniform layout(std430) buffer\nfloat a;", ""},
      {"uniform float a;", "uniform"},
      {"int uniform2;", "uniform"},
      {"vec4 a;layout(location = 0) out vec4 b;", "layout"},
      {"atomicAdd(a, 1);", "atomic"},
      {"imageAtomicAdd(i, p, 1u);", "imageAtomic"},
      {"memoryBarrierShared();", "Barrier"},
      {"barrier();", "barrier"},
      {"spirv_instruction(id = 1) float f();", "spirv_"},
      {"#extension GL_EXT_spirv_intrinsics : enable", "extension"},
      // Spellings that would hide a word from the search.
      {"uni/**/form float a;", ""},  // two names, as the compiler reads them too
      {"lay\\\nout(location = 0) out vec4 b;", "\\"},
      {"#define JOIN(a, b) a##b\nJOIN(uni, form) float a;", "##"},
      {"float a; /* never closed", "/*"},
      {"// a comment that goes on \\\nuniform float a;", "\\"},
  };
  for (int index = 0; const auto& [source, word] : cases) {
    SCOPED_TRACE(source);
    const std::string shader = "Words" + std::to_string(index++);  // sources are cached by name
    m_files.Write(shader + ".glsl", source);
    const std::string path = WriteClient("Worded", kVersion1, "<FRAGMENT_STAGE>" + shader + "</FRAGMENT_STAGE>");
    // The file must load exactly when the case names no word.
    EXPECT_EQ(Load(path), word.empty());
    if (!word.empty()) {
      // One report for each source, and it names the word as the list spells it: imageAtomicAdd is
      // refused for imageAtomic and not again for a shorter word inside it.
      EXPECT_EQ(
          m_log.Count("Shader " + shader + " - Use of string '" + word + "' is forbidden by PQOVA V1 specifications"),
          1u)
          << m_log.Text();
    }
    TakeLog();
  }
}

TEST_F(ClientReaderTest, AConstantBufferThatTheModelDeclaresIsReadOnceWithAWord) {
  const std::string buffer = "<CONSTANT_BUFFER><NAME>EKomuPBRConstants</NAME></CONSTANT_BUFFER>";
  // The model declares the buffer once and the file twice more, which makes the three of the
  // message.
  const std::string path = WriteClient("Again", Inherit("EKomuPBR") + buffer + buffer, "");
  ASSERT_TRUE(Load(path)) << TakeLog();
  // Counts by name, through the projection, since the declarations themselves are structs. A
  // second entry would mean that the buffer was read again.
  EXPECT_EQ(std::ranges::count(m_desc.constantBuffers, std::string_view("EKomuPBRConstants"),
                               [](const vEffectConstantBufferDecl& declaration) { return declaration.name.View(); }),
            1);
  EXPECT_EQ(m_log.Count(path + " : CONSTANT_BUFFER EKomuPBRConstants is declared 3 times, those of the effect's model "
                               "included (a model declares the buffers that it reads); it is read once"),
            1u);
  // The repeat is a warning and nothing else may be logged; the file still loads.
  EXPECT_EQ(m_log.Messages().size(), 1u) << TakeLog();
  TakeLog();

  // Another kind of element of the same name is no repeat.
  const std::string clash =
      WriteClient("Clash", Inherit("EKomuPBR") + "<SAMPLER><NAME>EKomuPBRConstants</NAME></SAMPLER>", "");
  // Here the repeated name belongs to two kinds of thing, so the file is refused instead of one
  // declaration being dropped.
  EXPECT_FALSE(Load(clash));
  EXPECT_EQ(m_log.Count(clash + " : the name EKomuPBRConstants is given to a CONSTANT_BUFFER and again to a SAMPLER"),
            1u)
      << TakeLog();
  TakeLog();
}

TEST_F(ClientReaderTest, EveryPassOfAFileOfAnUnsupportedVersionSaysWhyItIsRefused) {
  const std::string path =
      WriteClient("Future", "<VERSION>7</VERSION>", "<NAME>One</NAME></PASS><PASS><NAME>Two</NAME>");
  EXPECT_FALSE(Load(path));
  EXPECT_EQ(m_log.Count(path + ":1: error: PQOVA version 7 is unsupported by this loader"), 1u) << m_log.Text();
  // The version is reported once for the file, and then each pass gives it as the reason for its
  // own refusal.
  for (const char* pass : {"pass 1 'One'", "pass 2 'Two'"}) {
    EXPECT_EQ(m_log.Count(std::string("the pass is refused, as the file's PQOVA version 7 is unsupported (technique "
                                      "'Default', ") +
                          pass + ")"),
              1u)
        << m_log.Text();
  }
  // The elements of a refused pass must not be called misplaced as well, which would hide the real
  // reason under false ones.
  EXPECT_EQ(m_log.Count("is misplaced or has a bad value"), 0u) << m_log.Text();
  TakeLog();
}

// A version that is no number, and a texture without a sampler, which the writer of a raster stage leaves undeclared,
// are each told in one line of the reader's that names the file and the key; the schema tells the first as well.
TEST_F(ClientReaderTest, AVersionThatIsNoNumberAndATextureWithoutASamplerAreToldByTheirKeys) {
  // The last value is how many errors the case may log in all: two where the schema also objects
  // to the version, one where only the reader does.
  const std::tuple<EFormat, std::string, std::string, size_t> cases[] = {
      {EFormat::PQOVA_0, "<VERSION>zero</VERSION>",
       "VERSION 'zero' is not a number: this loader reads versions between 0 and 0", 2},
      {EFormat::PQOVA_1, "<VERSION>one</VERSION>",
       "VERSION 'one' is not a number: this loader reads versions between 1 and 1", 2},
      {EFormat::PQOVA_0, "<VERSION>0</VERSION><SAMPLER><NAME>Map</NAME><SAMPLER_TYPE>texture2D</SAMPLER_TYPE></SAMPLER>",
       "SAMPLER_TYPE 'texture2D' is a texture without a sampler, which client code cannot sample: a client's SAMPLER is "
       "of a type from sampler1D to samplerCubeArray",
       1},
      {EFormat::PQOVA_1, kVersion1 + std::string("<SAMPLER><SAMPLER_TYPE>utexture2DMS</SAMPLER_TYPE></SAMPLER>"),
       "SAMPLER_TYPE 'utexture2DMS' is a texture without a sampler", 1},
  };
  for (const auto& [format, head, message, errors] : cases) {
    // The name is on the version 0 white list, so the version 0 cases are not refused for their
    // name before the fault under test is reached.
    const std::string path = WriteClient("LegacyShaded", head, "<NAME>One</NAME>");
    EXPECT_FALSE(Load(path, format)) << message;
    EXPECT_EQ(m_log.Count(path + ":1: error: " + message), 1u) << m_log.Text();
    EXPECT_EQ(m_log.Count(": error: "), errors) << m_log.Text();
    TakeLog();
  }
}

// A message is expected for one letter too many and for two neighbouring letters swapped. Nothing
// is expected when the true entry point is there as well, when the name merely ends in an added s,
// or when it is not close to an entry point.
TEST_F(ClientReaderTest, AFunctionOneSlipFromAMissingEntryPointIsTold) {
  const std::pair<const char*, const char*> cases[] = {
      {"vec4 ClientColour(vec4 color) { return color; }",
       "the function ClientColour is one letter away from the "
       "entry point ClientColor, which no source of the fragment "
       "stage has; it is not called as that entry point"},
      {"vec4 CleintColor(vec4 color) { return color; }", "the function CleintColor is one letter away"},
      {"vec4 ClientColr(vec4 c) { return c; }\nvec4 ClientColor(vec4 c) { return ClientColr(c); }", nullptr},
      {"vec4 ClientColors(vec4 c) { return c; }", nullptr},
      {"float Clamped(float x) { return clamp(x, 0.0, 1.0); }", nullptr},
  };
  int number = 0;
  for (const auto& [source, message] : cases) {
    SCOPED_TRACE(source);
    const std::string name = "Slip" + std::to_string(number++);
    // A slip is only a warning, so the file loads in each case.
    EXPECT_TRUE(Load(WriteClient(name, kVersion1, "<FRAGMENT_STAGE>" + name + "</FRAGMENT_STAGE>", source)));
    if (message) {
      EXPECT_EQ(m_log.Count(message), 1u) << m_log.Text();
      // The file is named in one message, so a single slip is not reported once for every stage or
      // entry point.
      EXPECT_EQ(m_log.Count(name + ".xml"), 1u) << m_log.Text();
    } else {
      EXPECT_EQ(m_log.Text(), "");
    }
    TakeLog();
  }
}

// Listed for the vertex stage alone, the fragment stage's entry point is never called.
TEST_F(ClientReaderTest, AnEntryPointInASourceOfAnotherStageIsTold) {
  const std::string path =
      WriteClient("Misplaced", kVersion1, "<VERTEX_STAGE>Misplaced</VERTEX_STAGE>",
                  "void ClientColor(SurfaceData surface, inout vec4 color) { color = vTexture(Map, vec2(0.5)); }");
  // The source is never compiled here, so it does not matter that Map is not declared; the file
  // loads and the function is just reported.
  EXPECT_TRUE(Load(path));
  EXPECT_EQ(m_log.Count(path + ":1: warning: the function ClientColor is an entry point of the fragment stage, which "
                               "no source of that stage has; it is not called"),
            1u)
      << m_log.Text();
  TakeLog();
}

TEST_F(ClientReaderTest, ABlackListedWordCannotBeSmuggledIn) {
  // Each text is one in which a search that reads comments or lines differently from the compiler
  // would miss the word. In the third, the backslash carries the line comment on over the opening
  // of a block comment, so imageStore is live code, while a search that ignored the backslash
  // would take it for part of the block.
  const char* sources[] = {"image\\\nStore()",
                           "#define JOIN(a, b) a ## b\nJOIN(image, Store)()",
                           "// continued \\\n/*\nimageStore();\n// */",
                           "/* ended early *\\\n/ imageStore(); /* */",
                           "#if 0\n\"/*\"\n#endif\nimageStore();\n// */",
                           "// ended by a carriage return\rimageStore();",
                           "/* left open for the next source to close"};
  int number = 0;
  for (const char* source : sources) {
    const std::string name = "Smuggler" + std::to_string(number++);
    // The file has to fail to load, and the log must give the forbidden text as the reason, so a
    // refusal for something else does not pass.
    EXPECT_FALSE(Load(WriteClient(name, kVersion1, "<COMMONS>" + name + "</COMMONS>", source))) << source;
    EXPECT_THAT(TakeLog(), HasSubstr("is forbidden")) << source;
  }

  // Macros and declarations are not searched, so they must be unable to spell a word.
  const PQOVA1Config& config = PQOVA1Config::Get();
  // Holds for each word of the configuration as loaded: at least one of its characters is not
  // allowed in a macro's content. A new word made up only of allowed characters fails here and
  // needs a search of the macros, or a narrower set of characters.
  for (const std::string& word : config.blacklistedWords) {
    EXPECT_FALSE(std::ranges::all_of(word, [&](char character) { return config.macroContentCharacters[character]; }))
        << word;
  }
  // A declaration's name is held to the form of a name, so the space and the comment signs in it
  // are enough to refuse it.
  EXPECT_FALSE(Load(WriteClient("Option", kVersion1, "<SHADER_OPTION><NAME>A imageStore //</NAME></SHADER_OPTION>")));
  TakeLog();
}

TEST_F(ClientReaderTest, WithoutTheSchemaMisplacedElementsAreStillRefused) {
  const auto inPass = [](const std::string& content) { return "<TECHNIQUE><PASS>" + content + "</PASS></TECHNIQUE>"; };
  const auto read = [](const std::string& content) {
    // The handler gets a pointer to the base description, which therefore has to live until the
    // reading is over.
    const vEffectDesc base;
    return test::ReadXml(*ZUN::MakeRefPtr<vSAXPQOVA1Handler>(&base), "PQOVA", kVersion1 + content, test::Schema::None);
  };
  const std::string manualTest = "<TRANSPARENT_MANUAL_ZTEST>true</TRANSPARENT_MANUAL_ZTEST>";
  // Each text is well-formed XML with an element in the wrong place, nested in itself, or with a
  // value that is not known. No schema stands in front of the handler here, so it has to refuse
  // them itself.
  for (const std::string& content :
       {std::string("<MACRO/>"), std::string("<LIGHTING>true</LIGHTING>"), inPass("<DEFINE>A</DEFINE>"),
        inPass("<MACRO/><CONTENT/>"), inPass("<MACRO><MACRO/></MACRO>"), inPass("<ENTRY_NAME>ClientColor</ENTRY_NAME>"),
        inPass("<INHERITANCE>Basic</INHERITANCE>"), inPass("<SHADER_OPTION><LIGHTING>false</LIGHTING></SHADER_OPTION>"),
        inPass("<DST_STATE_GROUP>" + manualTest + "</DST_STATE_GROUP>"),
        inPass("<POLYGON_OFFSET>Far</POLYGON_OFFSET>")}) {
    EXPECT_FALSE(read(content)) << content;
    TakeLog();
  }
  // The counterpart of the cases above: the same element directly in a pass is accepted, in two
  // passes too, and so is an empty state group outside them.
  EXPECT_TRUE(read(inPass(manualTest) + inPass(manualTest) + "<DST_STATE_GROUP/>"));
}

/// Starts the engine in the test, after the test has written its own data.
class ClientConfigTest : public test::ClientEffectTest {
 protected:
  // Points the fixture at the copy before any SetUp runs. The copy is a member, so it already
  // exists when this body is executed.
  ClientConfigTest() { m_dataDir = m_engineData.Path(); }

  void SetUp() override {
    // With other tests in the same process the configurations may have been read already, and
    // changed files would have no effect. These tests therefore run only when each has a process
    // to itself. The engine is not started here; each test does that after its changes.
    if (testing::UnitTest::GetInstance()->test_to_run_count() > 1)
      GTEST_SKIP() << "A process reads its configurations once";
  }
  void TearDown() override {
    // Also called after a skip or a failure before the start, when there is no engine to take
    // down.
    if (m_engine) ClientEffectTest::TearDown();
  }

  /// Starts the engine on a copy of its data that lacks one file.
  void StartWithout(const std::string& file) {
    // The order matters: the engine reads its data as it starts, so a file removed later would
    // still have been seen.
    m_engineData.Remove(file);
    ClientEffectTest::SetUp();
  }

  test::EngineDataCopy m_engineData;
};

TEST_F(ClientConfigTest, AConfigurationThatCannotBeReadRefusesWhatItGoverns) {
  // One file is valid JSON with a string where a list belongs, and the other breaks off in the
  // middle. Both must count as unreadable, which makes the two messages below.
  m_engineData.Write("config/PQOVA0Config.js", R"({"WhiteListedEffects": "LegacyShaded"})");
  m_engineData.Write("config/PQOVA1Config.js", R"({"BlacklistedWords": [)");
  ClientEffectTest::SetUp();
  EXPECT_EQ(m_log.Count("cannot be read, so the client effects that it governs are refused"), 2u);
  // LegacyShaded is normally allowed. A configuration that is present but unreadable refuses
  // everything that it governs, and is not treated as an empty one.
  EXPECT_FALSE(Load(WriteClient("LegacyShaded", "", ""), EFormat::PQOVA_0));
  EXPECT_FALSE(Load(WriteClient("Current", kVersion1, "")));
  TakeLog();
}

TEST_F(ClientConfigTest, EmptyListsRestrictNothingAndABrokenModelSparesTheOthers) {
  m_engineData.Write("config/PQOVA0Config.js", R"({"WhiteListedEffects": [""]})");
  m_engineData.Write("config/PQOVA1Config.js", "{}");
  // Only this model is damaged, and exactly one message about preloading is allowed, so the other
  // models must still load.
  m_engineData.Write("client-effects/BaseShaded.xml", "broken");
  ClientEffectTest::SetUp();
  EXPECT_EQ(m_log.Count("Unable to preload inheritable effect"), 1u);
  EXPECT_THAT(TakeLog(), HasSubstr("Unable to preload inheritable effect 'BaseShaded'!"));

  EXPECT_TRUE(Load(WriteClient("Any", "", ""), EFormat::PQOVA_0));
  // No forbidden words are configured, so even imageStore passes, and the model EKomuPBR is not
  // affected by the broken one.
  EXPECT_TRUE(Load(WriteClient("Stores", Inherit("EKomuPBR"), "<COMMONS>Stores</COMMONS>", "imageStore")));
  EXPECT_THAT(m_log.Messages(), IsEmpty());
  // Basic is built on BaseShaded, the model that was broken above, so what inherits from it has to
  // fail.
  EXPECT_FALSE(Load(WriteClient("Heir", Inherit("Basic"), "")));
  // The lists of characters say what is allowed, not what is forbidden, so a missing one refuses
  // every name where a missing word list refuses nothing.
  EXPECT_FALSE(Load(WriteClient("Macros", kVersion1, Macro("A", "")))) << "no character is allowed";
  TakeLog();
}

TEST_F(ClientConfigTest, WithoutTheVersion1ConfigurationNoVersion1EffectIsRead) {
  StartWithout("config/PQOVA1Config.js");
  const std::string refusal =
      "PQOVA V1 effects are refused because there is no PQOVA1Config, without which no shader can be checked";
  EXPECT_EQ(m_log.Count(refusal), 1u) << "once, when the engine starts";
  // Models are not even tried without the configuration, so the one refusal is not followed by a
  // failure for each of them.
  EXPECT_EQ(m_log.Count("Unable to preload"), 0u);
  TakeLog();

  const std::string path = WriteClient("Stores", kVersion1, "<COMMONS>Stores</COMMONS>", "void f() { imageStore(); }");
  // The source contains a forbidden word, but the missing configuration has to be the reason
  // given, since without it the word cannot be recognised.
  EXPECT_FALSE(Load(path));
  EXPECT_EQ(m_log.Count(path + ": error: " + refusal), 1u);
  EXPECT_EQ(m_log.Messages().size(), 2u) << "the reason, and that the file is refused";
  TakeLog();

  // Not even the error effect is read, so nothing is drawn.
  AddQuad(ClientMaterial("Stores"));
  EXPECT_TRUE(Render().IsFilledWith(test::pixels::kBlack));
  TakeLog();
  EXPECT_TRUE(Load(WriteClient("LegacyShaded", "", ""), EFormat::PQOVA_0)) << "version 0 goes by its white list";
}

TEST_F(ClientConfigTest, WithoutTheirSchemaClientEffectsAreRefusedAndOthersStillRead) {
  StartWithout("schemas/PQOVA1.xsd");
  TakeLog();
  // Version 0 and version 1 files are checked against the same schema, so both are refused when it
  // is missing, although each would load with it.
  for (const auto& [path, format] : {std::pair(WriteClient("Plain", kVersion1, ""), EFormat::PQOVA_1),
                                     std::pair(WriteClient("LegacyShaded", "", ""), EFormat::PQOVA_0)}) {
    EXPECT_FALSE(Load(path, format));
    EXPECT_EQ(m_log.Count("Schema PQOVA1 does not exist, so the client effect " + path + " is refused"), 1u);
    EXPECT_EQ(m_log.Messages().size(), 2u) << "the reason, and that the file is refused";
    TakeLog();
  }
  // An effect in the engine's own format does not go through the client schema and must load as
  // before.
  EXPECT_TRUE(Load((test::DataDir() / "effects/Unlit.xml").string(), EFormat::Effect));
}

}  // namespace
