// The builder as a service: its cache, fallbacks, reloads, providers and cache file.

#include <cstdlib>

#include "BuilderTest.h"
#include "graphics/vBackendManager.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vRenderEngineConfig.h"
#include "support/EngineDataCopy.h"
#include "support/Paths.h"

namespace {

using namespace xml;
using testing::HasSubstr;
using testing::Not;
using DeviceEvent = vRasterizerManager::DeviceEvent;

// A fragment without braces, so that a test can append further settings to it or wrap it as a
// whole file.
const std::string kDisk = R"("ShaderLibrary": "Disk", "FallBackShader": "SBFallback")";
/// An effect that loads and compiles, but whose pipeline cannot be described.
const std::string kUnpaired =
    Technique(RasterPass("Flat") + Tag("SAMPLER_ASSIGNMENT", Tag("SAMPLER", "map") + Tag("STATES", "none")));

// Restarts and environment changes belong to the process rather than to one test, so a test that
// adds either must leave nothing behind for the next.
class ShaderBuilder : public BuilderTest {
 protected:
  // Environment variables outlive the fixture. Unsetting them here also covers a test that stops
  // early at an ASSERT.
  void TearDown() override {
    BuilderTest::TearDown();
    for (const char* variable : {"KomUseSBCache", "ZEKInstallPath"}) unsetenv(variable);
  }

  // Work still pending is committed and flushed before the statistics are read, so that two counts
  // can be compared. An equal count before and after a request means that it was answered without
  // creating graphics objects that stay.
  static uint32_t CountObjects() {
    vGraphicsCore::Commit(0, true);
    vGraphicsCore::FlushAndRefreshMemory();
    return vBackendManager::GetStatistics().objects;
  }

  // The file stays in the test's folder after it is read, so a test can pass "dump" to InitCache
  // afterwards.
  std::string Dump() {
    EXPECT_EQ(Builder().DumpCache(m_files.PathOf("dump.js").c_str()), kStatusOk);
    return m_files.Read("dump.js");
  }

  /// Restarts with the archive provider, as a host that ships its shaders does.
  void UseArchive() {
    // The configuration, the install path and the access settings must all be in place before
    // CreateInstance, because the new instance starts from them. The old instance is destroyed
    // first for the same reason.
    WriteConfiguration(R"("ShaderLibrary": "Bundle", "Internals": ["SBTexture"])");
    setenv("ZEKInstallPath", m_files.PathOf("install").c_str(), 1);
    vShaderBuilder::DestroyInstance();
    const char* subPaths[] = {"shaders"};
    vShaderBuilder::SetShaderAccessConfig(".glsl", subPaths, 1);
    // A null list with a count of 2 must be survived and must not replace the setting above: the
    // archive tests go on to find their .glsl sources.
    vShaderBuilder::SetShaderAccessConfig(".ignored", nullptr, 2);
    vShaderBuilder::CreateInstance();
  }
};

TEST_F(ShaderBuilder, APermutationIsBuiltOnce) {
  const auto material = CreateMaterial("Flat");
  EXPECT_EQ(m_runner->Draw(*material), kRed);
  material->EnableOption("Green");
  material->EnableOption("Fog", 2);
  EXPECT_EQ(m_runner->Draw(*material), kGreen);

  // The material enabled Green before Fog, while the request lists Fog first. The unchanged count
  // shows that both orders lead to the same cached program.
  const uint32_t objects = CountObjects();
  const Answer answer = Ask("Flat", {{"Fog", 2}, {"Green", 1}});
  EXPECT_EQ(answer.status, kStatusOk);
  EXPECT_EQ(CountObjects(), objects);
  EXPECT_NE(Ask("Flat").pipeline, answer.pipeline);
  // Technique and pass names match whatever their case.
  EXPECT_EQ(Ask("Flat", {}, "DEFAULT", "default").status, kStatusOk);
}

TEST_F(ShaderBuilder, DefinesComeFromTheConfigurationAndThePass) {
  // Option values are kept in 16 bits: 65538 - 65536 = 2, which is the red byte expected below.
  Configure(kDisk + R"(, "DefaultOptions": [{"name": "Configured", "value": 65538}])");
  WriteEffect("Defines", Technique(RasterPass("Defines") + Named("SHADER_OPTION", "Own", Tag("OPTION_VALUE", "7")) +
                                   Tag("ATTRIBUTE", "Tangent")));
  // Dividing by 255 turns a define's value into the same byte of the pixel, so one draw reads four
  // defines: 2 from the configuration, 7 from the pass's own option, 1 for the Tangent attribute
  // and 1 for the vertex stage.
  WriteShader("Defines", RasterSource("color = vec4(Configured, Own, NeedTangent, UseVertexStage) / 255.0;"));
  EXPECT_EQ(Draw("Defines"), (test::Pixel{2, 7, 1, 1}));
}

TEST_F(ShaderBuilder, AStageThatDoesNotCompileDrawsTheFallback) {
  WriteShader("Flat", RasterSource("color = misspelt;"));
  EXPECT_EQ(Draw("Flat"), kFallbackColor);
  EXPECT_THAT(m_log.Text(), HasSubstr("Flat.glsl:5: 'misspelt' : undeclared identifier"));
  EXPECT_THAT(m_log.Text(), HasSubstr("\n  in the effect Flat (options: none)\n"));

  // Without a fallback that compiles, the whole program gives way.
  Configure(R"("ShaderLibrary": "Disk", "FallBackShader": "Absent%s")");
  // The %s in the fallback's name has to come out unchanged in the log, which would fail if the
  // name were ever used as a format string.
  EXPECT_EQ(Draw("Flat"), kErrorColor);
  EXPECT_THAT(m_log.Text(),
              HasSubstr("the fallback shader Absent%s, which a stage that does not compile is drawn with, "
                        "is found nowhere"));
}

TEST_F(ShaderBuilder, StagesThatCompileButDoNotLinkDrawTheErrorEffect) {
  // Both stages are valid alone, but shade leaves the first as a float and enters the second as an
  // ivec4. The mismatch shows up at the link, after the point where a fallback could replace a
  // single stage.
  WriteShader("Flat", R"(
#ifdef VERTEX_SHADER
out float shade;
void main() { gl_Position = vec4(_SBPosition, 1); shade = 1; }
#else
flat in ivec4 shade;
void main() { color = vec4(shade); }
#endif
)");
  EXPECT_EQ(Draw("Flat"), kErrorColor);
  // A program that did not link is not listed, so a later start does not try to build it from the
  // cache file.
  EXPECT_THAT(Dump(), HasSubstr(R"("Macros":[])"));
}

TEST_F(ShaderBuilder, AFailedRequestGetsTheErrorEffectAndLeaksNothing) {
  WriteEffect("Unpaired", kUnpaired);
  EXPECT_EQ(Draw("Unpaired"), kErrorColor);
  const Answer error = Ask("Flat", {}, "Unknown");
  EXPECT_EQ(error.status, vShaderBuilder::kStatusErrorEffect);

  // Counted once the error effect has been built, so that its own objects do not look like a leak
  // in the loop below.
  const uint32_t objects = CountObjects();
  // Three ways to fail: a pipeline that cannot be described, a pass that does not exist and a null
  // technique name. They share one error pipeline instead of building one per request.
  for (const Answer& answer : {Ask("Unpaired"), Ask("Flat", {}, "Default", "Unknown"), Ask("Flat", {}, nullptr)}) {
    EXPECT_EQ(answer.status, vShaderBuilder::kStatusErrorEffect);
    EXPECT_EQ(answer.pipeline, error.pipeline);
  }
  EXPECT_EQ(CountObjects(), objects);
  EXPECT_THAT(Dump(), HasSubstr(R"("Macros":[])"));
  Builder().ClearCache();
  // The dump lists nothing, yet clearing frees objects: what the builder keeps for failed requests
  // is released with the cache but left out of the dump.
  EXPECT_LT(CountObjects(), objects);
}

TEST_F(ShaderBuilder, AnEffectThatDoesNotLoadIsAFailureAndNeverCached) {
  // The technique after the unknown element is valid, so it is that element alone which makes the
  // effect fail to load.
  WriteEffect("Invalid", "<NOT_AN_ELEMENT/>" + Technique(RasterPass("Flat")));
  // Gone is asked for twice, but the log count below stays at 1: a repeated failure is not
  // reported again.
  for (const char* effect : {"Gone", "Invalid", "Gone"}) {
    const Answer answer = Ask(effect);
    EXPECT_EQ(answer.status, vShaderBuilder::kStatusErrorEffect) << effect;
    EXPECT_EQ(answer.pipeline, Ask("Flat", {}, "Unknown").pipeline) << effect;
  }
  EXPECT_EQ(m_log.Count("Shader request E:GoneT:DefaultP:Default : the effect does not load; the error effect draws"),
            1u);
  EXPECT_EQ(m_log.Count("Shader request E:InvalidT:DefaultP:Default : the effect does not load"), 1u);
  EXPECT_TRUE(m_log.Contains("Shader request E:FlatT:UnknownP:Default : the effect has no technique Unknown"));
  Ask("Flat", {}, "Default", "Unknown");
  EXPECT_TRUE(m_log.Contains("E:FlatT:DefaultP:Unknown : its technique Default has no pass Unknown"));

  std::string listed = Dump();
  // The searched text is 10 characters long, so this is the position just after the opening
  // bracket.
  const size_t list = listed.find(R"("Macros":[)") + 10;
  // The comma is needed if the list already has an entry; before a closing bracket it would make
  // the JSON invalid.
  listed.insert(list, std::string(R"({"name":"E:GoneT:DefaultP:Default"})") + (listed[list] == ']' ? "" : ","));
  m_files.Write("gone.js", listed);
  // An entry whose effect does not load is skipped without failing the whole file, and it must not
  // reach the next dump either.
  EXPECT_EQ(Builder().InitCache("gone"), kStatusOk);
  EXPECT_THAT(Dump(), Not(HasSubstr("Gone")));
  EXPECT_THAT(Dump(), Not(HasSubstr("Invalid")));

  // Nor does a type's default stand in for it.
  Resources().RegisterDefaultResource("Effect", "Flat");
  EXPECT_EQ(Ask("Missing").status, vShaderBuilder::kStatusErrorEffect);
  EXPECT_THAT(Dump(), Not(HasSubstr("Missing")));
  EXPECT_TRUE(m_log.Contains("E:MissingT:DefaultP:Default : the effect does not load"));
}

TEST_F(ShaderBuilder, MaterialsStillDrawAfterTheCacheIsCleared) {
  const auto material = CreateMaterial("Flat");
  material->EnableOption("Green");
  EXPECT_EQ(m_runner->Draw(*material), kGreen);
  const auto refused = CreateMaterial("error");
  EXPECT_EQ(m_runner->Draw(*refused), kErrorColor);
  Builder().ClearCache();
  // Proves that the cache really is empty, so the draws below cannot be served from old entries.
  EXPECT_THAT(Dump(), HasSubstr(R"("Macros":[])"));
  EXPECT_EQ(m_runner->Draw(*material), kGreen);
  EXPECT_EQ(m_runner->Draw(*refused), kErrorColor);
  EXPECT_FALSE(m_log.Contains("missing or deleted")) << m_log.Text();
}

TEST_F(ShaderBuilder, TheErrorEffectBuildsUnderEveryOption) {
  // A material's options reach the error effect too, including switches for stages. It has to
  // compile under all of them, since it is what gets drawn when other effects fail.
  vArray<vShaderOptionDesc> options = {{"UseGeometryStage", 1}, {"UseTessControlStage", 0}, {"UseComputeStage", 1}};
  for (uint16_t i = 0; i < vShaderOptions::kCommonOptionCount; ++i) {
    options.Append({vShaderOptions::GetCommonOptionString(static_cast<vShaderOptions::ECommonShaderOption>(i)), 1});
  }
  const auto material = CreateMaterial("error");
  material->SetOptions(vShaderOptions::Create(options));
  EXPECT_EQ(m_runner->Draw(*material), kErrorColor);
}

TEST_F(ShaderBuilder, WithoutTheErrorEffectARequestFails) {
  const test::EngineDataCopy engineData;
  // The replacement loads, but its pipeline cannot be described. The request for an unknown
  // technique therefore falls through to an error effect that fails as well, which leaves
  // kStatusFail and no pipeline instead of kStatusErrorEffect.
  engineData.Write("effects/error.xml", R"(<EFFECT xmlns="urn:qova0">)" + kUnpaired + "</EFFECT>");
  const Answer answer = Ask("Flat", {}, "Unknown");
  EXPECT_EQ(answer.status, kStatusFail);
  EXPECT_FALSE(answer.pipeline);
}

TEST_F(ShaderBuilder, RefreshShowsEditsAndKeepsWhatNoLongerLoads) {
  WriteEffect("Unpaired", kUnpaired);
  const auto material = CreateMaterial("Flat");
  EXPECT_EQ(m_runner->Draw(*material), kRed);

  WriteShader("Flat", RasterSource("color = vec4(0, 0, 1, 1);"));
  // Reloading reads the effect again but reuses the shader text already held, so the edit to the
  // source stays invisible until the Refresh below.
  EXPECT_EQ(Builder().ReloadEffect("Flat"), kStatusOk);
  EXPECT_EQ(m_runner->Draw(*material), kRed) << "only a refresh forgets shader texts";
  EXPECT_EQ(Builder().Refresh(false), kStatusOk);
  EXPECT_EQ(m_runner->Draw(*material), kBlue);
  EXPECT_EQ(Draw("Unpaired"), kErrorColor);

  // Truncated XML that cannot be parsed. Refresh and ReloadEffect still report success and keep
  // the last effect that loaded, so Flat stays blue.
  for (const char* file : {"Flat.xml", "Unpaired.xml"}) m_files.Write(file, "<EFFECT");
  EXPECT_EQ(Builder().Refresh(false), kStatusOk);
  EXPECT_EQ(Builder().ReloadEffect("Flat"), kStatusOk);
  EXPECT_EQ(m_runner->Draw(*material), kBlue);
  EXPECT_EQ(Draw("Unpaired"), kErrorColor);
}

TEST_F(ShaderBuilder, ReloadingOneEffectLeavesTheOthersPrograms) {
  // Both effects use the shader Flat, so this tells apart dropping programs by effect and dropping
  // them by shader.
  WriteEffect("FlatToo", Technique(RasterPass("Flat")));
  const auto flat = Ask("Flat").pipeline;
  const auto other = Ask("FlatToo").pipeline;
  Builder().ReloadEffect("Flat");
  EXPECT_NE(Ask("Flat").pipeline, flat);
  EXPECT_EQ(Ask("FlatToo").pipeline, other);
}

TEST_F(ShaderBuilder, ListenersHearOfRefreshesInIdOrder) {
  std::string heard;
  const auto add = [&](char name) {
    // The name is captured by value because the callback runs long after add has returned; heard
    // is a reference and must outlive the listeners.
    return Builder().AddRefreshShaderCacheEventCallback([&, name] { heard += name; });
  };
  for (int id = 0; id < 3; ++id) EXPECT_EQ(add("abc"[id]), id);
  EXPECT_EQ(Builder().RemoveRefreshShaderCacheEventCallback(1), kStatusOk);
  EXPECT_EQ(Builder().RemoveRefreshShaderCacheEventCallback(0), kStatusOk);
  // An id already removed, a negative one and one never handed out are all refused.
  for (const int id : {0, -1, 3}) EXPECT_EQ(Builder().RemoveRefreshShaderCacheEventCallback(id), kStatusFail);
  // Ids 0 and 1 are both free, and the lowest is reused. The listener d therefore comes before c,
  // which still has id 2.
  EXPECT_EQ(add('d'), 0);

  for (const auto event : {DeviceEvent::Lost, DeviceEvent::Restored, DeviceEvent::Reset}) {
    vRasterizerManager::GetInstance()->RaiseEvent(event);
  }
  // Three events give two rounds of "dc", so one of the events does not notify listeners.
  EXPECT_EQ(heard, "dcdc");

  EXPECT_TRUE(vShaderBuilder::DestroyInstance());
  EXPECT_FALSE(vShaderBuilder::DestroyInstance());
  // After the builder is destroyed, an event must no longer reach its listeners.
  vRasterizerManager::GetInstance()->RaiseEvent(DeviceEvent::Reset);
  EXPECT_EQ(heard, "dcdc");
}

TEST_F(ShaderBuilder, TheBuiltInErrorProgramIsMadeOnceAndNeverCleared) {
  vRasterizerManager::GetInstance()->RaiseEvent(DeviceEvent::Restored);
  EXPECT_THAT(Dump(), Not(HasSubstr("error")));

  vRenderEngineConfigManager::GetInstance()->SetShaderIntrospectionDisabled(true);
  // With introspection disabled, this event adds the built-in program. The second one finds its
  // key taken, logs that once and creates nothing, and ClearCache leaves the program in place.
  vRasterizerManager::GetInstance()->RaiseEvent(DeviceEvent::Restored);
  const uint32_t objects = CountObjects();
  vRasterizerManager::GetInstance()->RaiseEvent(DeviceEvent::Restored);
  Builder().ClearCache();
  EXPECT_EQ(m_log.Count("The requested key already exists in the shaderCacheMap"), 1u);
  EXPECT_EQ(CountObjects(), objects);
  EXPECT_THAT(Dump(), HasSubstr(R"({"name":"error","options":[]})"));
  // The dump now holds the plain name "error", which lacks the E:, T: and P: parts of other
  // entries; reading it back must still succeed.
  EXPECT_EQ(Builder().InitCache("dump"), kStatusOk);
}

TEST_F(ShaderBuilder, ForbiddenWordsRefuseAllButPrivateShaders) {
  // The keyword is only part of a word such as gl_Position, so matching is by substring.
  // SBFallback is listed as private because it would otherwise be refused along with Flat.
  Configure(kDisk + R"(, "Keywords": ["Posit"], "PrivateShaders": ["SBFallback"])");
  EXPECT_EQ(Draw("Flat"), kFallbackColor);
  EXPECT_TRUE(m_log.Contains("Use of string 'Posit' is strictly forbidden in client shader code - Please Remove it"));

  m_files.Write("Trusting.js", R"({"Keywords": ["Posit"], "PrivateShaders": ["Flat"]})");
  EXPECT_EQ(Builder().ReloadConfiguration("Trusting"), kStatusOk);
  // The earlier refusal must not stick: once Flat is private, it is built anew.
  EXPECT_EQ(Draw("Flat"), kRed);

  m_files.Write("Map.js", R"({"ShaderLibrary": "Map"})");
  EXPECT_EQ(Builder().ReloadConfiguration("Map"), kStatusFail);
}

TEST_F(ShaderBuilder, ThePackedArchiveGivesTheSamePictureAsTheDisk) {
  std::filesystem::copy(test::DataDir() / "shaders", m_files.Path() / "packed");
  m_files.Write("packed/Flat.glsl", m_files.Read("Flat.glsl"));
  m_files.Write("packed/lighting/brdf.glsl", "// nested");
  m_files.Write("packed/Empty.glsl", "");
  m_files.Write("packed/SBTexture.glsl", "#error the archive's own");  // every program has the engine's
  // Quotes keep paths with spaces whole in the shell.
  const std::string command = "'" + (test::SourceDir() / "scripts/pack-shaders").string() + "' '" +
                              m_files.PathOf("install") + "' '" + m_files.PathOf("packed") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Changed after packing, so a red picture can come from the archive alone.
  WriteShader("Flat", "the copy on disk is not read");
  // The explicit length of 12 (6 + 1 + 5) keeps the null character and what follows it in the
  // file. The provider's text ends at that character, hence "before" below.
  WriteShader("OnlyOnDisk", std::string("before\0after", 12));

  UseArchive();
  EXPECT_EQ(Draw("Flat"), kRed);
  EXPECT_EQ(m_log.Count("SBTexture.glsl of the shader library is passed over"), 1u)
      << "once; the archive's copies of the engine's other sources are the same, and change nothing";
  ZUN::vString text;
  EXPECT_TRUE(Builder().GetShaderSource("lighting/brdf", text));
  EXPECT_EQ(text.View(), "// nested");
  // An empty source counts as not found, and the failed lookup clears the text left by the
  // previous one.
  EXPECT_FALSE(Builder().GetShaderSource("Empty", text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(Builder().ShaderExists("OnlyOnDisk"));

  // A provider that is named later is asked later.
  m_files.Write("Disk.js", "{" + kDisk + "}");
  EXPECT_EQ(Builder().ReloadConfiguration("Disk"), kStatusOk);
  EXPECT_EQ(Draw("Flat"), kRed);
  EXPECT_TRUE(Builder().GetShaderSource("OnlyOnDisk", text));
  EXPECT_EQ(text.View(), "before");
}

TEST_F(ShaderBuilder, ACorruptArchiveIsLoggedAndSurvived) {
  // Starts with the signature of a zip entry but has no directory behind it, so opening it fails
  // later than a check of the first bytes would.
  m_files.Write("install/resources/graphic/ShadersPatch.MUVRsc", "PK\3\4 and then nothing");
  UseArchive();
  EXPECT_THAT(m_log.Text(), HasSubstr("ShadersPatch.MUVRsc"));
  EXPECT_TRUE(Builder().ShaderExists("SBError")) << "the engine's own sources come from its data, not the archive";
  EXPECT_FALSE(Builder().ShaderExists("Flat"));
  EXPECT_EQ(Ask("Flat").status, vShaderBuilder::kStatusErrorEffect);
}

TEST_F(ShaderBuilder, OneRunsCacheFileIsBuiltAtTheNextStart) {
  // The cache file goes to the temporary folder, which is pointed at the test's own so that the
  // file can be read back.
  setenv("TMPDIR", m_files.Path().c_str(), 1);
  setenv("KomUseSBCache", "", 1);
  Configure(kDisk + R"(, "Version": "7")");
  Ask("Flat", {{"Green", 65535}});
  Restart();
  EXPECT_EQ(m_files.Read("SBCache.js"), R"({"SBCache":{"Version":"7","Macros":[{"name":"E:FlatT:DefaultP:Default",)"
                                        R"("options":[{"name":"Green","value":65535.0}]}]}})");
  // Counted after the restart and before any request. That the count holds shows the program was
  // already built from the file at startup.
  const uint32_t objects = CountObjects();
  EXPECT_EQ(Ask("Flat", {{"Green", 65535}}).status, kStatusOk);
  EXPECT_EQ(CountObjects(), objects);

  // The file on disk still says version 7, so none of its entries are taken over.
  Configure(kDisk + R"(, "Version": "8")");
  EXPECT_THAT(Dump(), HasSubstr(R"("Macros":[])"));
  EXPECT_EQ(Builder().InitCache(nullptr), kStatusFail);
  // Shutting down writes the cache file, so it must happen while TMPDIR still points into the
  // test's folder.
  vShaderBuilder::DestroyInstance();
  unsetenv("TMPDIR");
}

TEST_F(ShaderBuilder, BadCacheFilesAreSurvived) {
  m_files.Write("cut.js", R"({"SBCache": {"Version": "1", "Macros": [{"name": "E:Fl)");
  EXPECT_EQ(Builder().InitCache("cut"), kStatusFail);
  EXPECT_THAT(m_log.Text(), HasSubstr("cut.js"));

  // In order: an entry that is no object, a name with its parts in the wrong order, an effect that
  // does not exist, and options that are no list. The last is still built, with no options.
  m_files.Write("odd.js", R"({"SBCache": {"Version": "1", "Macros": [3, {"name": "P:T:E:"}, {"name": "E:GoneT:aP:b"},
                                          {"name": "E:FlatT:DefaultP:Default", "options": 1}]}})");
  EXPECT_EQ(Builder().InitCache("odd"), kStatusOk);
  EXPECT_THAT(Dump(), HasSubstr(R"("Macros":[{"name":"E:FlatT:DefaultP:Default","options":[]}])"));

  // The cast gives the list a single element type. On Linux, /dev/full opens normally and fails
  // when written to, so DumpCache has to notice write errors as well as a failed open.
  for (const char* path : {static_cast<const char*>(nullptr), "/dev/full", "/no/such/folder/cache.js"}) {
    EXPECT_EQ(Builder().DumpCache(path), kStatusFail);
  }
}

}  // namespace
