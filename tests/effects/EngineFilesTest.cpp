// The engine's own files come from its own data, whatever folder a host searches first.

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <tuple>

#include "core/vEngineData.h"
#include "core/vResourceManager.h"
#include "effects/ClientEffectTest.h"
#include "graphics/vCapabilitiesManager.h"
#include "support/EngineDataCopy.h"
#include "support/Paths.h"

namespace {

using namespace test::pixels;
using ::testing::AnyOf;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

/// A file of one of the engine's names in the folder that the host searches first. Each would change the picture, or
/// the messages, if it were read.
struct Impostor {
  const char* file;  ///< in the host's folder, or "" for a host that registers no engine data at all
  const char* contents;
  bool isLink = false;  ///< the file is a link to one of that contents elsewhere
};

const Impostor kImpostors[] = {
    {"shaders/SBRayHit.glsl", "#error the host's own SBRayHit"},
    {"shaders/SBTexture.glsl", "vec4 vTexture(sampler2D map, vec2 uv) { return vec4(1, 0, 1, 1); }"},
    {"ClientBaseHit.glsl", "#error the host's own ClientBaseHit"},
    {"shaders/SBTexture.GLSL", "#error a name that differs in letter case"},
    {"shaders/SBRayHit.glsl", "#error a link to the host's own SBRayHit", true},
    {"effects/error.xml", R"(<EFFECT xmlns="urn:qova0"/>)"},
    {"client-effects/pqovaError.xml", R"(<PQOVA xmlns="urn:qova0"><VERSION>1</VERSION></PQOVA>)"},
    {"schemas/PQOVA1.xsd", "not a schema"},
    {"config/ShaderBuilder.js", R"({"ShaderLibrary": "Disk", "Keywords": ["void"]})"},
    {"config/PQOVA1Config.js", R"({"BlacklistedWords": [)"},
    {"constant-buffers/CameraConstants.xml", R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>Camera</NAME>)"},
    {"", ""},
};

class EngineFilesTest : public test::ClientEffectTest, public testing::WithParamInterface<Impostor> {
 protected:
  struct Pictures {
    test::Picture rendered, traced;
    bool operator==(const Pictures&) const = default;
  };

  void SetUp() override {
    const Impostor& impostor = GetParam();
    if (std::string_view(impostor.file).starts_with("config/") &&
        testing::UnitTest::GetInstance()->test_to_run_count() > 1)
      GTEST_SKIP() << "A process reads its configurations once, so another test may have read them first";
    if (*impostor.file == '\0') m_dataDir = m_emptyFolder.Path();
    if (impostor.isLink) {
      const std::string target = m_files.Write("elsewhere/Impostor.glsl", impostor.contents);
      fs::create_directories(fs::path(m_files.PathOf(impostor.file)).parent_path());
      fs::create_symlink(target, m_files.PathOf(impostor.file));
    } else if (*impostor.file != '\0') {
      m_files.Write(impostor.file, impostor.contents);
    }
    ClientEffectTest::SetUp();
    m_isTracing = vCapabilitiesManager::GetInstance()->IsFeatureSupported(vCapabilitiesManager::Feature::RayTracingEXT);
  }

  /// A textured client effect on the left, traced too; the effect that stands for refused ones at the top right; and at
  /// the bottom right, one whose stage does not compile, which draws the fallback and traces the error effect.
  Pictures Draw() {
    if (m_isTracing) TraceAndDraw();
    m_files.Write("Dimmed.glsl", "void ClientSurface(inout SurfaceData s) { ModelSurface(s); s.color.g *= 0.5; }");
    m_files.Write("client-effects/Dimmed.xml", test::Document("PQOVA", Inherit("EKomuPBR") + R"(
      <TECHNIQUE><NAME>Default</NAME><PASS><COMMONS>Dimmed</COMMONS></PASS></TECHNIQUE>
      <TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS><COMMONS>Dimmed</COMMONS></RAYTRACING_PASS></TECHNIQUE>)"));
    WriteClient("Misspelt", Inherit("Basic"), "<FRAGMENT_STAGE>Misspelt</FRAGMENT_STAGE>",
                "void ClientColor(SurfaceData s, inout vec4 color) { color = misspelt; }");

    const Material dimmed = ClientMaterial("Dimmed");
    dimmed->SetParameterFloat("u_Roughness", 1);
    dimmed->EnableOption("UseTexture");
    dimmed->SetParameterTexture("DiffuseMap", MakeTexture({kYellow, kYellow, kBlue, kBlue}, 2).Get());
    AddQuad(dimmed, test::kLeftHalf);
    AddQuad(ClientMaterial("pqovaError"), {.left = 0, .bottom = 0});
    AddQuad(ClientMaterial("Misspelt"), {.left = 0, .top = 0});
    Pictures pictures{.rendered = Render()};
    if (m_isTracing) pictures.traced = ReadTarget("Traced");
    return pictures;
  }

  /// Starts the engine again, on the shipped data and nothing that stands in for it.
  void RestartWithoutImpostors() {
    EngineTest::TearDown();
    fs::remove_all(m_files.Path());
    fs::create_directories(m_files.Path());
    m_dataDir = test::DataDir();
    EngineTest::SetUp();
  }

  /// The messages so far, which no longer fail the test.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const test::LogCapture::Message& message : m_log.Messages()) texts.push_back(message.text);
    TakeLog();
    return texts;
  }

  test::TempDir m_emptyFolder;
  bool m_isTracing = false;
};

TEST_P(EngineFilesTest, AFileOfTheEnginesNameFirstOnTheSearchPathChangesNothingAndIsToldOnce) {
  const Impostor& impostor = GetParam();
  const Pictures withImpostor = Draw();
  std::vector<std::string> messages = Messages();
  const std::string passedOver = m_files.PathOf(impostor.file) + " is passed over";
  const auto told = std::ranges::find_if(
      messages, [&](const std::string& text) { return text.find(passedOver) != std::string::npos; });
  if (*impostor.file != '\0') {
    EXPECT_NE(told, messages.end()) << "that the file is passed over";
    if (told != messages.end()) {
      EXPECT_THAT(*told, HasSubstr("is the engine's own, read from " + vEngineData::GetFolder()));
      messages.erase(told);
    }
  }
  const test::Picture& picture = withImpostor.rendered;
  EXPECT_NE(picture.AtClip(-0.5, 0.5), picture.AtClip(-0.5, -0.5)) << "textured";
  EXPECT_EQ(picture.AtClip(0.5, 0.5), kRed) << "the effect for refused client effects";
  EXPECT_EQ(picture.AtClip(0.5, -0.5), kYellow) << "the fallback for a stage that does not compile";
  if (m_isTracing) {
    EXPECT_EQ(withImpostor.traced.AtClip(-0.5, 0.5), picture.AtClip(-0.5, 0.5));
  }

  RestartWithoutImpostors();
  EXPECT_TRUE(Draw() == withImpostor);
  EXPECT_EQ(Messages(), messages) << "nothing else is told";
}

INSTANTIATE_TEST_SUITE_P(Impostors, EngineFilesTest, testing::ValuesIn(kImpostors),
                         [](const testing::TestParamInfo<Impostor>& info) {
                           std::string name = *info.param.file ? info.param.file : "NoEngineDataRegistered";
                           if (info.param.isLink) name += "Link";
                           for (char& character : name) {
                             if (!std::isalnum(static_cast<unsigned char>(character))) character = '_';
                           }
                           return name;
                         });

/// A loader that no lookup of these tests may reach.
class RefusingLoader : public vResourceLoader {
 public:
  vResource* Load(const char* path) const override {
    ADD_FAILURE() << path << " is read";
    return nullptr;
  }
  vStatus Unload(vResource*) const override { return kStatusOk; }
};

/// What names are the engine's own: plain names of its data, with the type's extension or without it.
TEST(EngineDataTest, OnlyPlainNamesOfItsOwnFilesAreTheEngines) {
  const std::string folder = vEngineData::GetFolder();
  ASSERT_EQ(folder, (fs::canonical(test::DataDir()) / "").string());
  const std::string rayHit = folder + "shaders/SBRayHit.glsl";
  const std::pair<const char*, std::optional<std::string>> names[] = {
      {"SBRayHit", rayHit},
      {"SBRayHit.glsl", rayHit},
      {"SBRayHit.GLSL", rayHit},
      {"sbrayhit", std::nullopt},
      {"./SBRayHit", std::nullopt},
      {"../shaders/SBRayHit", std::nullopt},
      {"shaders/SBRayHit", std::nullopt},
      {"shaders\\SBRayHit", std::nullopt},
      {"C:SBRayHit", std::nullopt},
      {"SBRayHit.glsl.glsl", std::nullopt},
      {"SBRayHit.xml", std::nullopt},
      {"Flat", std::nullopt},
      {"", std::nullopt},
      {"..", std::nullopt},
  };
  for (const auto& [name, file] : names) EXPECT_EQ(vEngineData::Find("Shader", name), file) << name;

  EXPECT_EQ(vEngineData::Find("Config", "ShaderBuilder"), folder + "config/ShaderBuilder.js");
  EXPECT_EQ(vEngineData::Find("Texture", "fontAtlas.dds"), folder + "textures/fontAtlas.dds");
  EXPECT_EQ(vEngineData::Find("Effect", "SBRayHit"), std::nullopt) << "names belong to their type";
  EXPECT_EQ(vEngineData::Find("PQOVA_0", "LegacyShaded"), std::nullopt) << "version 0 effects are the clients'";
  EXPECT_EQ(vEngineData::Find("Unknown", "SBRayHit"), std::nullopt);
}

TEST(EngineDataTest, AnotherFolderCanBeTheEnginesAndAMissingFileHasNoStandIn) {
  const test::EngineDataCopy copy;
  copy.Remove("config/PQOVA1Config.js");
  const std::string folder = (fs::canonical(copy.Path()) / "").string();
  EXPECT_EQ(vEngineData::GetFolder(), folder);
  EXPECT_EQ(vEngineData::Find("Config", "PQOVA1Config"), folder + "config/PQOVA1Config.js")
      << "still the engine's name, though its file is gone";
  EXPECT_EQ(vEngineData::SetFolder((copy.Path() / "nowhere").c_str()), kStatusFail);
  EXPECT_EQ(vEngineData::GetFolder(), folder);

  // The shipped files on the host's search paths do not stand in for those missing from the engine's data.
  copy.Remove("effects/error.xml");
  const test::LogCapture log;
  ASSERT_TRUE(vResourceManager::CreateInstance());
  vResourceManager& resources = *vResourceManager::GetInstance();
  for (const auto& [type, loader, extension, subFolder] :
       {std::tuple("Config", ZUN::vRefPtr<vResourceLoader>(), ".js", "config/"),
        std::tuple("Effect", ZUN::vRefPtr<vResourceLoader>(ZUN::MakeRefPtr<RefusingLoader>()), ".xml", "effects/")}) {
    resources.RegisterLoader(type, loader.Get());
    resources.RegisterExtension(type, extension);
    resources.RegisterPath(type, (test::DataDir() / subFolder).c_str());
  }
  ZUN::vString path;
  EXPECT_EQ(resources.FindResourceW("Config", "PQOVA1Config", path), kStatusFail);
  EXPECT_EQ(resources.FindResourceW("Config", "ShaderBuilder", path), kStatusOk);
  EXPECT_EQ(path.View(), folder + "config/ShaderBuilder.js");
  EXPECT_EQ(resources.FindResourceW("Config", "PQOVA0Config.js", path), kStatusOk);
  EXPECT_EQ(path.View(), folder + "config/PQOVA0Config.js");
  EXPECT_EQ(resources.Load("Effect", "error"), kStatusFail);
  vResourceManager::DestroyInstance();

  ASSERT_EQ(log.Messages().size(), 2u) << "each passed-over file, and nothing about letter case";
  for (const char* file : {"config/PQOVA1Config.js is passed over", "effects/error.xml is passed over"}) {
    EXPECT_EQ(log.Count((test::DataDir() / file).string()), 1u) << file;
  }
}

/// Set in the copy of this program that EngineDataMissingTest runs, where the test's second half runs instead.
constexpr const char* kAwayFromData = "VRENDER_TEST_AWAY_FROM_DATA";

class EngineDataMissingTest : public test::ClientEffectTest {
 protected:
  /// Runs this test in a copy of this program that lies where neither a package's data nor a build tree is, beside the
  /// compiler, and returns its exit status; its output goes to `output`.
  static int RunAwayFromData(const fs::path& folder, const fs::path& output) {
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path program = folder / "bin" / self.filename();
    fs::create_directories(program.parent_path());
    std::error_code linked;
    fs::create_hard_link(self, program, linked);
    if (linked) fs::copy_file(self, program);
    fs::create_symlink(test::BinaryDir() / "vrender-compiler", program.parent_path() / "vrender-compiler");
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = std::string(kAwayFromData) + "=1 '" + program.string() +
                                "' --gtest_filter=" + test.test_suite_name() + "." + test.name() + " > '" +
                                output.string() + "' 2>&1";
    return std::system(command.c_str());
  }

  /// A client effect drawn blue on the left, and one traced blue on the right.
  void Draw() {
    WriteBlueEffects();
    m_traces = vCapabilitiesManager::GetInstance()->IsFeatureSupported(vCapabilitiesManager::Feature::RayTracingEXT);
    if (m_traces) TraceAndDraw();
    AddQuad(ClientMaterial("Blue"), test::kLeftHalf);
    AddQuad(ClientMaterial("BlueHit"), test::kRightHalf);
    EXPECT_EQ(Render().AtClip(-0.5, 0), kBlue);
  }

  bool m_traces = false;
};

// A program away from both finds no data of the engine. It is told once, with where the data was looked for; the
// shipped files on the host's search paths then serve, but none of them may read through addresses.
TEST_F(EngineDataMissingTest, IsToldOnceAndGivesNoFileAddressingRights) {
  if (!std::getenv(kAwayFromData)) {
    Draw();
    TakeLog();  // that the effect on the left has no ray-tracing technique
    if (m_traces) {
      EXPECT_EQ(ReadTarget("Traced").AtClip(0.5, 0), kBlue) << "the hit shader, with the engine's data";
    }

    const test::TempDir away;
    const fs::path output = away.Path() / "output.txt";
    const int status = RunAwayFromData(away.Path(), output);
    std::ifstream text(output);
    const std::string said(std::istreambuf_iterator<char>(text), {});
    EXPECT_EQ(status, 0) << said;
    EXPECT_THAT(said, HasSubstr("[  PASSED  ] 1 test.")) << "that the copy ran the test";
    return;
  }

  std::vector<std::string> messages;
  for (const test::LogCapture::Message& message : m_log.Messages()) messages.push_back(message.text);
  TakeLog();
  ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
  EXPECT_EQ(messages[0], "vEngineData : the engine's own data is not found beside " +
                             fs::canonical("/proc/self/exe").string() +
                             "; its files are looked for on the host's search paths, and none of its shaders may "
                             "read through addresses");
  EXPECT_EQ(vEngineData::GetFolder(), "");
  EXPECT_EQ(vEngineData::Find("Shader", "SBRayHit"), std::nullopt);

  // Raster programs read their constants through the engine's generated code, which needs no file's rights; a hit
  // stage reads its surface through the addresses of SBRayHit.glsl, which is only the host's file here.
  Draw();
  if (!m_traces) return;
  // Whichever of its addressing functions the check meets first.
  EXPECT_THAT(TakeLog(), AnyOf(HasSubstr("which reads through addresses"), HasSubstr("ConvertUToPtr")));
  EXPECT_NE(ReadTarget("Traced").AtClip(0.5, 0), kBlue);
}

}  // namespace
