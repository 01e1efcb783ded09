/*
 * Loads client effects with hostile names and compares the log and the drawn colour with a table
 * of expected refusals. SetUp loads a base effect and keeps its description; the table-driven test
 * then copies one corpus file at a time to where the engine finds it, loads it with the schema,
 * draws a quad, and reads the same file again with the bare handler. The log is emptied between
 * these phases, because the checks count messages exactly. The other tests cover names that are
 * accepted, a constant buffer refused through its effect, a tag allowed by file name, and an
 * option that outranks a macro.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "effects/ClientEffectTest.h"
#include "effects/client/vSAXPQOVA1Handler.h"
#include "effects/xml/vSAXConstantBufferHandler.h"

// Client effects whose authors try to carry code, comments or directives into the GLSL that the engine writes, through
// every name and text of the file that reaches it, or to define what the engine defines. The files are in
// hostile/names.

namespace {

using namespace test::pixels;
using ::testing::HasSubstr;

// A row with two strings leaves schemaMessage empty, which states that the reader's own message is
// expected with the schema as well as without it.
struct Attempt {
  // Stem without .xml. The corpus file, the installed copy and the material that draws it all take
  // their name from it.
  std::string file;
  /// What the reader tells on its own.
  std::string message;
  /// What the shipped schema tells first, when it catches the attempt itself.
  std::string schemaMessage;
};

// A count of zero or less gives an empty text. Repeat("Long", 16) gives 4 * 16 = 64 characters,
// the longest name that is accepted and also the part of a longer name that the refusal quotes.
std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  while (count-- > 0) repeated += text;
  return repeated;
}

// Adds the place that the reader appends to messages about something inside a pass. Rows about
// samplers, uniforms, buffers and images go without it.
std::string InPass(const std::string& text) { return text + " (technique 'Default', pass 1 'Default')"; }

// Macro("main", kEngineWord) becomes "MACRO 'main': ", the rule, and then the place in the pass,
// so a row fails if the reader refuses the right name under another rule.
std::string Macro(const std::string& name, const std::string& rule) { return InPass("MACRO '" + name + "': " + rule); }

std::string Option(const std::string& name, const std::string& rule) {
  return InPass("SHADER_OPTION '" + name + "': " + rule);
}

// These texts must stay above kAttempts: globals of one source file are constructed from top to
// bottom, and the table copies them while it is being constructed. They repeat the reader's
// wording to the letter, so rewording a rule there means rewording it here.
const std::string kNotIdentifier = "a name is a letter or an underscore, then letters, digits and underscores";
// The words of the schema's pattern check, not of the reader. Rows that carry it expect the schema
// to object first and the reader to object in its own words once the schema is gone.
const std::string kNoPattern = "does not match regular expression facet";
const std::string kEngineName = "the engine or its options define that name";
const std::string kWord = "the name is a word of GLSL or of its preprocessor";
const std::string kEngineWord = "the name is a word of the declarations and functions that the engine writes";
const std::string kReserved = "names that begin with gl_ or GL_, or that hold __, are reserved by GLSL";
// Starts with the dots and the closing quote because the refusal cuts the name: a row puts the
// first 64 characters in front of it.
const std::string kTooLong = "...': a name has at most 64 characters";
// The upper bound is the largest signed 32-bit integer. The rows try both sides of the range: 0 is
// below it, and 4294967295, the largest unsigned 32-bit integer, is above it.
const std::string kArrayCount = "an array size of digits is a count from 1 to 2147483647, without a leading 0";

// Texts are matched as parts of a logged line, so a row may stop early, as the one for the
// varying's option does. The doubled backslash in \\x0a is deliberate: the log shows a line feed
// as these four characters, not as a line break.
const Attempt kAttempts[] = {
    // Names that carry code, a comment, a line continuation or a directive.
    {"option-name-with-code", InPass("SHADER_OPTION 'A imageStore //': " + kNotIdentifier), kNoPattern},
    {"option-name-keyword", InPass("SHADER_OPTION 'readonly': " + kWord)},
    {"option-name-black-listed", InPass("SHADER_OPTION 'layoutTricks': the name holds the black-listed word 'layout'")},
    {"varying-name-with-function", InPass("VARYING 'Smuggled;\\x0avoid Spy() { }\\x0avec4 Other': " + kNotIdentifier),
     kNoPattern},
    {"varying-option-with-directive", "OPTION of VARYING 'Tint\\x0a#extension", kNoPattern},
    {"sampler-name-with-comment", "SAMPLER 'Map /* hidden */ , Spy': " + kNotIdentifier, kNoPattern},
    {"uniform-name-continued", "UNIFORM 'Tint\\': " + kNotIdentifier, kNoPattern},
    {"uniform-name-reserved", "UNIFORM 'gl_FragDepth': " + kReserved},
    {"buffer-member-type-with-code", "TYPE of MEMBER 'vec4 x; } y; layout(std430) buffer Z { vec4': " + kNotIdentifier,
     kNoPattern},
    {"buffer-instance-name-with-code", "INSTANCE_NAME 'points; void Spy() { }': " + kNotIdentifier, kNoPattern},
    {"buffer-member-name-with-array-code",
     "MEMBER 'data[1]; uint64_t address[1]': only array sizes of letters, digits and underscores may follow a name",
     kNoPattern},
    {"buffer-member-array-of-none", "MEMBER 'entries[0]': " + kArrayCount},
    {"buffer-member-array-past-int", "MEMBER 'entries[4294967295]': " + kArrayCount},
    // What the engine would have to declare inside the client's text, and a reference.
    {"buffer-member-of-source-structure",
     "TYPE of MEMBER 'Item': a client's storage buffer has members of GLSL's scalar, vector and matrix types only, not "
     "structures"},
    {"buffer-reference", "STRUCTURED_BUFFER 'Poke': IS_BUFFER_REFERENCE is refused: client code holds no reference"},
    {"image-name-with-two-names", "IMAGE 'Target, Spy': " + kNotIdentifier, kNoPattern},
    {"texture-buffer-name-too-long", "TEXTURE_BUFFER '" + Repeat("Long", 16) + kTooLong},
    {"source-name-with-path", InPass("shader source '../../shaders/Hostile': " + kNotIdentifier)},
    // Arrays of resources, each element of which the compiler gives a binding and every draw resolves.
    {"sampler-array-by-the-billion",
     "SAMPLER 'Maps[1000000000]': an array of resources has at most 256 elements, and this 1000000000"},
    {"sampler-array-by-macro",
     "SAMPLER 'Maps[Count]': an array of resources has at most 256 elements, and this 999999"},
    {"sampler-array-of-arrays",
     "SAMPLER 'Maps[2][3]': an array of resources has one size: no device takes an array of arrays of them"},
    {"sampler-array-by-expression",
     "SAMPLER 'Maps[Count]': an array of resources is sized by numbers, or by macros whose content is a number in "
     "every pass"},
    // Macros that define what the engine or its options define.
    {"macro-engine-option", Macro("NumberOfDirLights", kEngineName)},
    {"macro-stage-define", Macro("UseGeometryStage", kEngineName)},
    {"macro-stage-macro", Macro("VERTEX_SHADER", kEngineName)},
    {"macro-base-pass-define", Macro("UseFragmentStage", kEngineName)},
    {"macro-feature-define", Macro("HighPrecisionCamera", kEngineName)},
    {"macro-entry-point-option", Macro("_HAS_CLIENT_SURFACE", kEngineName)},
    {"macro-inheritance-define", Macro("PQOVA1Inherit_BaseShaded", kEngineName)},
    {"macro-own-option", Macro("Stripes", kEngineName)},
    // Options of a client's file that define what the engine or its options define.
    {"option-stage-macro", Option("RAYGEN_SHADER", kEngineName)},
    {"option-stage-define", Option("UseAnyHitStage", kEngineName)},
    {"option-feature-define", Option("NeedTangentSpace", kEngineName)},
    {"option-common-option", Option("Clipping", kEngineName)},
    {"option-inheritance-define", Option("PQOVA1Inherit_EKomuPBR", kEngineName)},
    // Macros that would rewrite the engine's declarations, or that spell a directive or a forbidden word.
    {"macro-qualifier-keyword", Macro("readonly", kWord)},
    {"macro-type-name", Macro("uint64_t", kWord)},
    {"macro-layout-word", Macro("binding", kEngineWord)},
    {"macro-image-format", Macro("rgba32f", kEngineWord)},
    {"macro-generated-function", Macro("vrSourceMain", kEngineWord)},
    {"macro-main", Macro("main", kEngineWord)},
    // The engine's main of a vertex stage, ahead of all text, remaps these: "r" would remap the horizontal position.
    {"macro-vertex-component", Macro("z", kEngineWord)},
    {"option-vertex-component", Option("w", kEngineWord)},
    {"macro-reserved-prefix", Macro("GL_EXT_buffer_reference", kReserved)},
    {"macro-double-underscore", Macro("Spy__Line", kReserved)},
    {"macro-directive-word", Macro("pragma", kWord)},
    {"macro-black-listed-name", Macro("imageStoreAll", "the name holds the black-listed word 'imageStore'")},
    {"macro-name-too-long", InPass(std::string(64, 'M') + kTooLong)},
    {"macro-content-with-directive",
     InPass("Macro content '1\\x0a#extension GL_EXT_buffer_reference : enable' is not authorized due to '\\x0a' "
            "character usage")},
    {"macro-expansion-bomb", Macro("B6", "with the macros that it names, it stands for more than 1024 tokens")},
    // What no reader should have to survive.
    {"nul-reference", "invalid character reference"},
    {"nul-byte", "invalid character 0x0"},
    {"deep-nesting", "elements are nested more than 64 deep", "elements are nested more than 64 deep"},
};

class HostileNamesTest : public test::ClientEffectTest {
 protected:
  void SetUp() override {
    ClientEffectTest::SetUp();
    Install("Hostile.glsl", "Hostile.glsl");
    // Being fatal, the check keeps the test body from running without a base effect. The load
    // fills m_desc, which the next line copies before a later Load replaces it.
    ASSERT_TRUE(Load((test::DataDir() / "effects/BaseEffectPQOVA.xml").string(), EFormat::Effect));
    m_baseDesc = m_desc;
  }

  /// Copies a file of the corpus to where the engine finds it, and returns its path there.
  std::string Install(const std::string& file, const std::string& as) {
    // Binary mode hands the bytes over unchanged, which matters for a corpus that holds a nul byte
    // and line feeds inside names.
    std::ifstream stream(test::SourceDir() / "tests/effects/hostile/names" / file, std::ios::binary);
    return m_files.Write(as, std::string(std::istreambuf_iterator<char>(stream), {}));
  }

  /// Reads the file as the loader does, but without the schema.
  bool ReadWithoutSchema(const std::string& path) {
    // The handler reads on top of the base effect's description, and this local pointer keeps it
    // alive while the reader holds a bare pointer to it.
    const auto handler = ZUN::MakeRefPtr<vSAXPQOVA1Handler>(&m_baseDesc);
    vSAXReader reader;
    reader.SetDocumentHandler(handler.Get());
    // Both halves are needed: a file may parse to its end while the handler has counted errors on
    // the way.
    return Succeeded(reader.LoadFile(path)) && handler->GetErrorCount() == 0;
  }

  // A copy of its own, because the handler is given its address while m_desc changes with each
  // Load of a test.
  vEffectDesc m_baseDesc;
};

// One loop covers the whole table, and the trace names the file in a failure. The quad, the log
// and the description are shared by the rows, so each round has to leave no node and no message
// behind.
TEST_F(HostileNamesTest, EveryAttemptIsRefusedWithItsRuleOnceAndDrawsAsTheErrorEffect) {
  for (const auto& [file, message, schemaMessage] : kAttempts) {
    SCOPED_TRACE(file);
    const std::string path = Install(file + ".xml", "client-effects/" + file + ".xml");

    EXPECT_FALSE(Load(path));
    // Exactly one: zero would mean a silent refusal or another reason, and two would mean that the
    // same fault is told again.
    EXPECT_EQ(m_log.Count(schemaMessage.empty() ? message : schemaMessage), 1u);
    EXPECT_EQ(m_log.Count("Error : The XML file  " + path + " contains errors"), 1u);
    // Where the schema objects, the number of lines that name the file is left open, since the
    // schema and the reader may both speak. The deep-nesting row gives the same text twice to take
    // this branch.
    if (schemaMessage.empty()) {
      EXPECT_EQ(m_log.Count(path), 2u) << "the reason and the refusal, each naming the file";
    }
    // Without this, the message of the first load would be counted again after the read without
    // the schema.
    TakeLog();

    vNode3D* const node = AddQuad(ClientMaterial(file.c_str()));
    EXPECT_TRUE(Render().IsFilledWith(kRed));
    // The scene is reused, so a quad left here would still be drawn in the next round and could
    // hide a wrong colour.
    RemoveNode(node);
    TakeLog();

    // The second read shows that the reader refuses the file by itself. One line names the file
    // this time, because the loader's closing message is not part of this path.
    EXPECT_FALSE(ReadWithoutSchema(path));
    EXPECT_EQ(m_log.Count(message), 1u);
    EXPECT_EQ(m_log.Count(path), 1u);
    TakeLog();
  }
}

// Guards against rules that match too broadly: "textureDetail" holds a GLSL word without being
// one, and "vec5" looks like a type that GLSL does not have. The macros also show that a macro may
// name another and that calls, commas and signs pass as content.
TEST_F(HostileNamesTest, NamesThatOnlyResembleTheRefusedOnesAreKept) {
  const std::string sampler = "<SAMPLER><NAME>%</NAME><SAMPLER_TYPE>sampler2D</SAMPLER_TYPE></SAMPLER>";
  const auto declare = [&](const std::string& name) {
    // Replaces the one % in a fresh copy, so the template stays intact for the next call. The
    // lambda returns a string by value, not a reference into the temporary.
    return std::string(sampler).replace(sampler.find('%'), 1, name);
  };
  // The colour expands in two steps: vector becomes SPACING * 2, then 0.3 * 2, which makes each
  // component 0.6.
  ASSERT_TRUE(Load(WriteClient("Lookalikes", kVersion1 + declare("textureDetail") + declare("offset") + declare("vec5"),
                               R"(<FRAGMENT_STAGE>Lookalikes</FRAGMENT_STAGE>
    <SHADER_OPTIONS><SHADER_OPTION><NAME>UseStripes</NAME></SHADER_OPTION>
      <SHADER_OPTION><NAME>UseTexture</NAME></SHADER_OPTION></SHADER_OPTIONS>
    <MACRO_LIST><MACRO><DEFINE>SPACING</DEFINE><CONTENT>0.3</CONTENT></MACRO>
    <MACRO><DEFINE>vector</DEFINE><CONTENT>SPACING * 2</CONTENT></MACRO>
    <MACRO><DEFINE>roughness_scale</DEFINE><CONTENT>vec2(1.5, -2)</CONTENT></MACRO></MACRO_LIST>)",
                               "void ClientColor(SurfaceData s, inout vec4 color) { color = vec4(vector); }")));
  EXPECT_EQ(FirstPass().macros.Count(), 3u);
  // The samplers are declared in the order textureDetail, offset, vec5, so the last texture shows
  // that the third was kept and that the order held.
  EXPECT_EQ(m_desc.textures.Last().name, "vec5");
}

TEST_F(HostileNamesTest, AConstantBufferWhoseUniformCarriesCodeIsRefusedWithTheEffectThatUsesIt) {
  const std::string constants = Install("HostileConstants.xml", "HostileConstants.xml");
  const std::string path =
      Install("constant-buffer-uniform-with-code.xml", "client-effects/constant-buffer-uniform-with-code.xml");
  EXPECT_FALSE(Load(path));
  EXPECT_EQ(m_log.Count(constants + ":4: error: value 'Tint; } Spy; layout(std430) buffer Z { float x' does not match"),
            1u);
  EXPECT_EQ(m_log.Count("Error : The XML file  " + path + " contains errors"), 1u);
  TakeLog();

  std::ifstream stream(constants);
  // The braces stand for the end iterator and also keep the compiler from taking this line for a
  // function declaration.
  const std::string text(std::istreambuf_iterator<char>(stream), {});
  // Cuts out what lies between the root's tags, from the first NAME up to the closing tag, because
  // ReadXml wraps the content in a root of its own.
  const std::string body = text.substr(text.find("<NAME>"), text.find("</CONSTANT_BUFFER>") - text.find("<NAME>"));
  EXPECT_FALSE(
      test::ReadXml(*ZUN::MakeRefPtr<vSAXConstantBufferHandler>(), "CONSTANT_BUFFER", body, test::Schema::None));
  EXPECT_EQ(m_log.Count("NAME 'Tint; } Spy; layout(std430) buffer Z { float x': " + kNotIdentifier), 1u);
  TakeLog();
}

// The same file is installed under two names. As Advanced.xml it loads, but its macro is dropped
// with a warning; as Ocean.xml it keeps the macro. The name of the file therefore decides, not its
// content.
TEST_F(HostileNamesTest, AMacroOfAnAdvancedTagGoesByTheAuthorizationRuleAsADefineDoes) {
  const std::string path = Install("macro-advanced-tag.xml", "client-effects/Advanced.xml");
  ASSERT_TRUE(Load(path));
  EXPECT_TRUE(FirstPass().macros.IsEmpty());
  EXPECT_EQ(m_log.Count("Warning: The effect " + path + " is not authorized to use the tag <PQOVA_ENABLE_IBL_CONTROL>"),
            1u);
  TakeLog();
  vNode3D* const node = AddQuad(ClientMaterial("Advanced"));
  // Dropping the macro must not cost the effect: it still draws its own colour, not the red of a
  // refused one.
  EXPECT_TRUE(Render().IsFilledWith(kBlue));
  RemoveNode(node);
  TakeLog();

  Install("macro-advanced-tag.xml", "client-effects/Ocean.xml");
  ASSERT_TRUE(Load(m_files.PathOf("client-effects/Ocean.xml")));
  ASSERT_EQ(FirstPass().macros.Count(), 1u);
  EXPECT_EQ(FirstPass().macros[0].first, "PQOVA_ENABLE_IBL_CONTROL");
}

TEST_F(HostileNamesTest, AnOptionThatAMaterialSetsOutranksAMacroOfItsName) {
  WriteClient("Glow", kVersion1,
              "<FRAGMENT_STAGE>Glow</FRAGMENT_STAGE><MACRO_LIST><MACRO><DEFINE>Glow</DEFINE><CONTENT>0</CONTENT>"
              "</MACRO></MACRO_LIST>",
              "void ClientColor(SurfaceData s, inout vec4 color) { color = vec4(0.0, float(Glow), 0.0, 1.0); }");
  // The handle is kept because the option is set on this very material after the quad has been
  // added, without loading the effect again.
  const Material material = ClientMaterial("Glow");
  AddQuad(material);
  // The macro's content 0 makes green float(0) = 0. Once the option is enabled, Glow stands for 1
  // and the same shader text gives full green.
  EXPECT_TRUE(Render().IsFilledWith(kBlack));
  material->EnableOption("Glow");
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
}

}  // namespace
