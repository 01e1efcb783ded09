/*
 * Runs vQOVALoader on real files, from parsing up to a rendered pixel. The fixture writes
 * documents to a temporary folder, loads them through the loader's single instance into m_desc,
 * and compares the result and the log. m_desc survives from one load to the next within a test,
 * which is how the tests see whether a failed load left it alone. TakeLog starts a new stretch of
 * log, so counts of messages apply to the loads since the last call.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "effects/ReadXml.h"
#include "effects/vConstantBuffer.h"
#include "effects/vEffectDesc.h"
#include "effects/vQOVALoader.h"
#include "support/EngineTest.h"

namespace {

using test::Document;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using EFormat = vQOVALoader::EFormat;

// Makes the inherited validation methods callable from a test, so they can be run without the rest
// of a load.
struct ValidatingLoader : vQOVALoader {
  using vQOVALoader::ValidateEffect;
  using vQOVALoader::ValidatePQOVA1;
};

class EffectLoaderTest : public test::EngineTest {
 protected:
  // Goes through the shared instance, so whatever the loader remembers, such as scene effects by
  // path, carries over between calls.
  vStatus Load(const std::string& path, EFormat format = EFormat::Effect) {
    return vQOVALoader::GetInstance()->LoadEffectDesc(path.c_str(), format, m_desc);
  }

  vEffectDesc m_desc;
};

// Checks the XML files under data and examples with xmllint, a validator independent of the
// engine's reader. The program must be installed, since a command that cannot run counts as a
// failed validation.
TEST(ShippedXmlTest, EveryFileSatisfiesItsSchemaForAnotherValidatorToo) {
  const std::map<std::string, std::string> schemaOfRoot = {{"EFFECT", "QOVA"},
                                                           {"SCENE_EFFECT", "SceneEffect"},
                                                           {"SAMPLER_DECLARATIONS", "ResourceDeclarations"},
                                                           {"PQOVA", "PQOVA1"},
                                                           {"CONSTANT_BUFFER", "ConstantBuffer"}};
  // files is a ready piece of command line: quoted paths, each with a space in front. Exit status
  // 0 means that all of them satisfy the schema.
  const auto validate = [](const std::string& schema, const std::string& files) {
    const auto path = test::DataDir() / "schemas" / (schema + ".xsd");
    return std::system(("xmllint --noout --quiet --schema '" + path.string() + "'" + files).c_str()) == 0;
  };

  std::map<std::string, std::string> filesOfSchema;
  for (const char* root : {"data", "examples"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::SourceDir() / root)) {
      const std::filesystem::path& path = entry.path();
      if (path.extension() != ".xml") continue;
      std::ifstream stream(path);
      const std::string text(std::istreambuf_iterator<char>(stream), {});
      // The root's name is what stands between the last '<' ahead of the first " xmlns=" and that
      // attribute. An XML declaration or comment ahead of the root is skipped that way. at()
      // throws for a root without a schema in the map, so a new kind of document cannot slip by
      // unchecked.
      const size_t rootEnd = text.find(" xmlns=");
      const size_t rootStart = text.rfind('<', rootEnd) + 1;
      filesOfSchema[schemaOfRoot.at(text.substr(rootStart, rootEnd - rootStart))] += " '" + path.string() + "'";
    }
  }
  // Guards against a walk that finds few or no files, in which case the loop below would pass
  // without checking much.
  ASSERT_GE(filesOfSchema.size(), 4u);
  for (const auto& [schema, files] : filesOfSchema) EXPECT_TRUE(validate(schema, files)) << schema;

  // A control: PASS directly under EFFECT must be refused, so a validator that accepts everything
  // is noticed.
  const test::TempDir folder;
  EXPECT_FALSE(validate("QOVA", " '" + folder.Write("misnested.xml", Document("EFFECT", "<PASS/>")) + "'"));
}

// Uses no engine fixture. Without a back end the loader does not even notice that the file is
// absent: it reports success, leaves the description alone and returns a null constant buffer.
TEST(EffectLoaderWithoutBackEndTest, ReadsNothingAndReportsSuccess) {
  vEffectDesc desc{.name = "untouched"};
  EXPECT_EQ(vQOVALoader().LoadEffectDesc("absent.xml", EFormat::Effect, desc), kStatusOk);
  EXPECT_EQ(desc.name, "untouched");
  EXPECT_EQ(vQOVALoader().LoadConstantBuffer("absent.xml"), nullptr);
}

TEST_F(EffectLoaderTest, ABadFileChangesNothingAndTheNextOneLoads) {
  // The effect's name comes from the file name without its last extension, so this one is
  // "Water.old". Neither the NAME inside nor the dot in the folder's name may influence it.
  const std::string good = m_files.Write(
      "dir.d/Water.old.xml",
      Document("EFFECT", "<NAME>Other</NAME><SAMPLER><EXTERNAL_NAME>DiffuseMap</EXTERNAL_NAME></SAMPLER>"));
  // The TECHNIQUE on the first line is valid and is read before the error on the second. That
  // m_desc has no technique afterwards shows that a result is handed over only when the whole file
  // is good.
  const std::string bad = m_files.Write(
      "bad.xml", Document("EFFECT", "<TECHNIQUE/>\n<DST_STATE_GROUP><DST_STATE_GROUP/></DST_STATE_GROUP>"));
  // The second round shows that the failed load left nothing behind that disturbs the next good
  // one.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Load(good), kStatusOk);
    EXPECT_EQ(Load(bad), kStatusFail);
    EXPECT_EQ(m_log.Count("contains errors"), 1u);
    EXPECT_THAT(TakeLog(),
                AllOf(HasSubstr(bad + ":2: error"), HasSubstr("Error : The XML file  " + bad + " contains errors\n")));
    EXPECT_EQ(m_desc.name, "Water.old");
    EXPECT_THAT(test::NamesOf(m_desc.textures), ElementsAre("DiffuseMap"));
    EXPECT_TRUE(m_desc.techniques.IsEmpty());
  }
  EXPECT_EQ(Load(good, EFormat::SceneEffect), kStatusFail) << "the wrong root";
  EXPECT_EQ(m_log.Count(good + " holds an effect (its root element is EFFECT), not a scene effect; it is not read "
                               "as one"),
            1u)
      << "a sound file of another kind is not called broken";
  // The value matches no format in use here and must lead to an error. Together with the absent
  // file it accounts for the two messages counted below; the wrong root adds none.
  EXPECT_EQ(Load(good, static_cast<EFormat>(5)), kStatusFail);
  EXPECT_EQ(Load(m_files.PathOf("absent.xml")), kStatusFail);
  EXPECT_EQ(m_log.Count("contains errors"), 2u) << "once for each";
  TakeLog();
}

// A load must not stop at the first problem. Lost is missing from both COMMONS and VERTEX_STAGE,
// hence two messages, while NodeConstants and TestFlat are found and cause none.
TEST_F(EffectLoaderTest, OneLoadReportsEverythingThatAnEffectLacks) {
  const std::string broken = m_files.Write("Broken.xml", Document("CONSTANT_BUFFER", "<SIZE>4</SIZE>"));
  const std::string path = m_files.Write("Needy.xml", Document("EFFECT", R"(
    <CONSTANT_BUFFER><NAME>Absent</NAME></CONSTANT_BUFFER><CONSTANT_BUFFER><NAME>Broken</NAME></CONSTANT_BUFFER>
    <CONSTANT_BUFFER><NAME>NodeConstants</NAME></CONSTANT_BUFFER>
    <TECHNIQUE><PASS><COMMONS>Lost</COMMONS><VERTEX_STAGE>TestFlat Lost</VERTEX_STAGE></PASS></TECHNIQUE>)"));
  EXPECT_EQ(Load(path), kStatusFail);
  EXPECT_EQ(m_log.Count("Constant buffer Absent does not exist "), 1u);
  EXPECT_EQ(m_log.Count("The constant buffer effect " + broken + " is not valid"), 1u);
  EXPECT_EQ(m_log.Count("Shader Lost does not exist"), 2u);
  TakeLog();

  // Validation alone looks nothing up, and does not name the description.
  const ValidatingLoader loader;
  EXPECT_EQ(loader.ValidateEffect(path.c_str(), nullptr), kStatusOk);
  EXPECT_EQ(loader.ValidateEffect(path.c_str(), &m_desc), kStatusOk);
  EXPECT_EQ(m_desc.constantBuffers.Count(), 3u);
  // Still empty, because the failed load above did not touch m_desc and validation fills in the
  // content without a name.
  EXPECT_EQ(m_desc.name, "");
  // The same file has the wrong root for this format, so the failure concerns the kind of
  // document.
  EXPECT_EQ(loader.ValidatePQOVA1(path.c_str(), nullptr), kStatusFail);
  EXPECT_THAT(TakeLog(), HasSubstr("The PQOVA1 " + path + " is not valid"));
}

// Scene effects are remembered by path, while the removal of the advanced defines, with its
// warning, happens on each load. NotChecked names no shader that was written here, and the load
// succeeds all the same.
TEST_F(EffectLoaderTest, SceneEffectsAreReadOncePerPathAndLoseAdvancedDefinesEachTime) {
  const std::string content = Document("SCENE_EFFECT", R"(<TECHNIQUE><PASS><VERTEX_STAGE>NotChecked</VERTEX_STAGE>
    <SHADER_OPTION><NAME>PQOVA_ENABLE_IBL_CONTROL</NAME></SHADER_OPTION><SHADER_OPTION><NAME>PQOVA_ENABLE_BRDF_CONTROL</NAME></SHADER_OPTION>
    <SHADER_OPTION><NAME>Kept</NAME></SHADER_OPTION></PASS></TECHNIQUE>)");
  const std::string path = m_files.Write("Lake.xml", content);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Load(path, EFormat::SceneEffect), kStatusOk);
    EXPECT_THAT(test::DefinesOf(m_desc.techniques[0].passes[0]), ElementsAre("Kept=0"));
    EXPECT_THAT(TakeLog(), HasSubstr("Warning: The effect " + path +
                                     " is not authorized to use the tag <PQOVA_ENABLE_BRDF_CONTROL>"));
    // Overwrites the file after it was read. The second round succeeds only because the loader
    // answers from memory.
    m_files.Write("Lake.xml", "broken");
  }
  // Another spelling of the same path counts as a new one, so the overwritten file is read and
  // fails.
  EXPECT_EQ(Load(m_files.PathOf("./Lake.xml"), EFormat::SceneEffect), kStatusFail);
  TakeLog();

  ASSERT_EQ(Load(m_files.Write("Ocean.xml", content), EFormat::SceneEffect), kStatusOk);
  // The same content under the name Ocean.xml keeps its three defines: the file decides whether
  // they are allowed.
  EXPECT_EQ(m_desc.techniques[0].passes[0].defines.Count(), 3u);
}

// Compares the reader's offsets with the layout that the GLSL compiler uses. c starts at 32, d at
// 160, e at 168 and pairs at 192. Each Pair takes 160 bytes, so f is at 512, floats at 528, g at
// 576 and h at 640. One wrong offset shifts what the shader reads.
TEST_F(EffectLoaderTest, AShaderSeesEveryDefaultOfAConstantBufferWhereTheReaderPutIt) {
  m_files.Write("Everything.xml", Document("CONSTANT_BUFFER", R"(<NAME>All</NAME>
    <STRUCT><NAME>Pair</NAME><SIZE>132</SIZE><UNIFORM><NAME>m</NAME><TYPE>mat4x4d</TYPE></UNIFORM><UNIFORM><NAME>w</NAME><TYPE>float</TYPE></UNIFORM></STRUCT>
    <UNIFORM><NAME>a</NAME><TYPE>float3</TYPE><DEFAULT_VALUE>1 2 3</DEFAULT_VALUE></UNIFORM>
    <UNIFORM><NAME>b</NAME><TYPE>bool</TYPE><DEFAULT_VALUE>true</DEFAULT_VALUE></UNIFORM>
    <UNIFORM><NAME>c</NAME><TYPE>mat4x4d</TYPE><DEFAULT_VALUE>4 0 0 0 0 4 0 0 0 0 4 0 0 0 0 4</DEFAULT_VALUE></UNIFORM>
    <UNIFORM><NAME>d</NAME><TYPE>int</TYPE><DEFAULT_VALUE>-5</DEFAULT_VALUE></UNIFORM>
    <UNIFORM><NAME>e</NAME><TYPE>float2</TYPE><DEFAULT_VALUE>6 7</DEFAULT_VALUE></UNIFORM>
    <UNIFORM><NAME>pairs</NAME><TYPE>struct</TYPE><USER_TYPE>Pair</USER_TYPE><ARRAY_SIZE>2</ARRAY_SIZE></UNIFORM>
    <UNIFORM><NAME>f</NAME><TYPE>float</TYPE><DEFAULT_VALUE>8</DEFAULT_VALUE></UNIFORM>
    <UNIFORM><NAME>floats</NAME><TYPE>float</TYPE><ARRAY_SIZE>3</ARRAY_SIZE></UNIFORM>
    <UNIFORM><NAME>g</NAME><TYPE>mat4x4</TYPE><DEFAULT_VALUE>0 0 0 0 0 0 0 0 0 0 0 0 9 10 11 1</DEFAULT_VALUE></UNIFORM>
    <UNIFORM><NAME>h</NAME><TYPE>float4</TYPE><DEFAULT_VALUE>12 13 14 15</DEFAULT_VALUE></UNIFORM>)"));
  // Each colour channel combines a group of comparisons, so a colour other than white tells which
  // group failed. g[3] is the last column, which shows that the sixteen numbers are given column
  // by column.
  WriteEffect("Echo", {.fragment = R"(color = vec4(All.a == vec3(1, 2, 3) && All.b && All.c == dmat4(4),
                                                   All.d == -5 && All.e == vec2(6, 7) && All.pairs[1].w == 0 && All.f == 8,
                                                   All.floats[2] == 0 && All.g[3] == vec4(9, 10, 11, 1) && All.h == vec4(12, 13, 14, 15), 1);)",
                       .declarations = "<CONSTANT_BUFFER><NAME>Everything</NAME></CONSTANT_BUFFER>"});
  // The material is made after both files are written, as loading the effect needs them.
  AddQuad(MakeMaterial("Echo"));
  EXPECT_EQ(Render().Centre(), test::pixels::kWhite);
}

}  // namespace
