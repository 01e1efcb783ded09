/*
 * Builds the JSON of passes and targets as strings, and writes the effect and material files that
 * those passes name. Pass is the base on which Clear and Show are built, and PaintQuadrants is
 * built on Clear; they return text without touching the engine, to be joined with commas and
 * handed to a pass system. The material writers and AdditivePassStates put files into the test's
 * file store, so they must run before a pass that uses those files is loaded. Resource and
 * ReadWords work the other way, on the pass system of the current request.
 */
#include "PassTest.h"

#include "graphics/vGraphicsCore.h"
#include "kernel/vFormat.h"

namespace test {
namespace {

// Puts the comma before the keys, so that an empty string leaves no dangling comma, which JSON
// does not allow.
std::string Then(const std::string& keys) { return keys.empty() ? "" : ", " + keys; }

/// The members that `keys` lacks, each with its default.
std::string Defaults(const std::string& keys, const std::vector<std::pair<std::string, std::string>>& defaults) {
  // The search is for the quoted name anywhere in the text, so a nested member or a string value
  // of that name also counts as present. Keys of "Width": 0.5 leave "Format" and "Height" to be
  // added. The defaults are raw JSON, and strings among them bring their own quotes.
  std::string missing;
  for (const auto& [key, value] : defaults)
    if (keys.find('"' + key + '"') == std::string::npos) missing += R"(, ")" + key + R"(": )" + value;
  return missing;
}

}  // namespace

void PassTest::SetUp() {
  // A fatal failure in the base leaves only that function, so without this macro the set-up would
  // go on and write materials for an engine that did not start.
  ASSERT_NO_FATAL_FAILURE(EngineTest::SetUp());
  WriteScreenMaterial("Fill", {});
  WriteScreenMaterial("Copy",
                      {.fragment = "color = texture(Map, uv);",
                       .declarations = "<SAMPLER><NAME>Map</NAME><SAMPLER_TYPE>sampler2D</SAMPLER_TYPE></SAMPLER>"},
                      R"("InputParameters": [{"Type": "Texture", "Name": "Map"}])");
}

std::string PassTest::Pass(const std::string& action, const std::string& keys) {
  return R"({"Action": ")" + action + '"' + Then(keys) + "}";
}

std::string PassTest::Target(const std::string& name, const std::string& keys) {
  // The match is on the exact spelling, with one space after the colon. A view gets no
  // "SizeReference" of its own; for other targets it makes the default width and height of 1 mean
  // the size of the back buffer.
  const bool isView = keys.find(R"("TextureView": true)") != std::string::npos;
  return R"({"Type": "RenderTarget", "Name": ")" + name + '"' + Then(keys) +
         Defaults(keys, {{"Format", R"("R8G8B8A8_UNORM")"}, {"Width", "1"}, {"Height", "1"}}) +
         (isView ? "" : Defaults(keys, {{"SizeReference", R"("BackBuffer")"}})) + "}";
}

std::string PassTest::Clear(const std::string& target, Pixel color, const std::string& keys) {
  return Pass("Clear", R"("RenderTargets": [")" + target + R"("], "ClearColor": )" + ToJson(color) + Then(keys));
}

std::string PassTest::Show(const std::string& input) {
  return Pass("RenderFullscreen",
              R"("RenderTargets": ["BackBuffer"], "ClearZ": 1, "MaterialName": "Copy", "Inputs": [")" + input + "\"]");
}

std::string PassTest::PaintQuadrants(const std::string& target) {
  // Red covers the whole target and has to come first; the other three then replace a quadrant
  // each. The scissor is left, top, width and height, so [32, 0, 32, 32] is the top right.
  return Clear(target, pixels::kRed) + "," + Clear(target, pixels::kGreen, R"("Scissor": [32, 0, 32, 32])") + "," +
         Clear(target, pixels::kBlue, R"("Scissor": [0, 32, 32, 32])") + "," +
         Clear(target, pixels::kYellow, R"("Scissor": [32, 32, 32, 32])");
}

std::string PassTest::ToJson(Pixel color) {
  // Six decimals are enough for a channel to survive the way back to eight bits: 128 becomes
  // 0.501961, and times 255 that is 128.0001.
  return ZUN::Format("[%f, %f, %f, %f]", color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
}

void PassTest::WriteScreenMaterial(const std::string& name, EffectSource source, const std::string& keys) {
  // Only an untouched vertex stage is replaced; one that the caller has set stays.
  if (source.vertex == EffectSource().vertex) source.vertex = "gl_Position = vec4(_SBPosition, 1.0);";
  WriteEffect(name, source);
  m_files.Write(name + ".json", R"({"Effect": ")" + name + '"' + Then(keys) + "}");
}

void PassTest::WriteComputeMaterial(const std::string& name, const std::string& shader, const std::string& declarations,
                                    const std::string& keys) {
  // One name ties three files together: the material names the effect, and the effect's compute
  // stage names the shader.
  m_files.Write(name + ".xml", R"(<EFFECT xmlns="urn:qova0">)" + declarations +
                                   "<TECHNIQUE><NAME>Default</NAME><COMPUTE_PASS><NAME>Default</NAME><COMPUTE_STAGE>" +
                                   name + "</COMPUTE_STAGE></COMPUTE_PASS></TECHNIQUE></EFFECT>");
  m_files.Write(name + ".glsl", shader);
  m_files.Write(name + ".json", R"({"Effect": ")" + name + '"' + Then(keys) + "}");
}

std::string PassTest::AdditivePassStates() {
  m_files.Write("States.xml", R"(<SCENE_EFFECT xmlns="urn:qova0">
    <BLEND_STATE_GROUP><NAME>Add</NAME>
      <TARGET><ID>0</ID><BLEND_ENABLE>true</BLEND_ENABLE><COLOR_DST_BLEND>One</COLOR_DST_BLEND></TARGET>
    </BLEND_STATE_GROUP>
    <DST_STATE_GROUP><NAME>NoDepth</NAME><DEPTH_ENABLE>false</DEPTH_ENABLE></DST_STATE_GROUP>
    <RAST_STATE_GROUP><NAME>BothFaces</NAME><CULL_MODE>None</CULL_MODE></RAST_STATE_GROUP>
    <TECHNIQUE><NAME>Add</NAME><PASS><NAME>Main</NAME>
      <BLEND_STATE>Add</BLEND_STATE>
      <DEPTH_STENCIL_STATE>NoDepth</DEPTH_STENCIL_STATE>
      <RASTERIZER_STATE>BothFaces</RASTERIZER_STATE>
    </PASS></TECHNIQUE></SCENE_EFFECT>)");
  return R"("PassStates": {"Effect": "States", "Technique": "Add", "Pass": "Main"})";
}

std::vector<Pixel> PassTest::Quadrants(const Picture& picture) {
  // Clip space has y pointing up, so the row at 0.5 is the upper one.
  return {picture.AtClip(-0.5, 0.5), picture.AtClip(0.5, 0.5), picture.AtClip(-0.5, -0.5), picture.AtClip(0.5, -0.5)};
}

vPassRuntimeResource* PassTest::Resource(const char* name) {
  return m_request.passSystemRuntime->ResolveResource(ZUN::HashName(name));
}

std::vector<uint32_t> PassTest::ReadWords(const char* buffer, uint32_t count) {
  std::vector<uint32_t> words(count);
  ZUN::vUInt128 key;
  // The result of Resource is used unchecked, so the name must be one that the request's pass
  // system can resolve. The size is in bytes, four for each word.
  const Experimental::vReadBack::BufferDesc source{Resource(buffer)->GetBuffer(), 0, count * uint32_t{sizeof words[0]}};
  vGraphicsCore::ReadBack(vGraphicsCore::GetRenderBatch(vGraphicsCore::GetRenderingAPI(), 0), key, source,
                          {.destination = words.data()});
  // The read-back holds a bare pointer into `words`, so it is committed here, before the vector is
  // handed to the caller.
  vGraphicsCore::Commit(0, true);
  return words;
}

}  // namespace test
