#pragma once

#include <gmock/gmock.h>

#include <optional>

#include "EffectXml.h"
#include "shaders/vResourcesGenerationDescription.h"
#include "shaders/vShaderOptions.h"
#include "support/EffectTest.h"
#include "support/EngineDataCopy.h"
#include "support/LogCapture.h"
#include "support/MaterialRunner.h"

using namespace test::pixels;
inline constexpr test::Pixel kFallbackColor = kYellow;
inline constexpr test::Pixel kErrorColor = kCyan;

/// Has the effect "Flat", which draws red, and green with the option "Green".
class BuilderTest : public test::EffectTest {
 protected:
  struct Answer {
    vStatus status = kStatusFail;
    handletd<vShaderPipeline> pipeline;
    vResourcesGenerationDescription declarations;
  };

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EffectTest::SetUp());
    m_runner.emplace();
    WriteEffect("Flat", xml::Technique(xml::RasterPass("Flat")));
    WriteShader("Flat", RasterSource("#ifdef Green\ncolor = vec4(0, 1, 0, 1);\n#else\ncolor = vec4(1, 0, 0, 1);\n#endif"));
  }

  void TearDown() override {
    m_runner.reset();
    EffectTest::TearDown();
  }

  static Answer Ask(const char* effect, const vArray<vShaderOptionDesc>& options = {}, const char* technique = "Default",
                    const char* pass = "Default") {
    Answer answer;
    answer.status = Builder().GetShader(&answer.pipeline, &answer.declarations, effect, technique, pass,
                                        vShaderOptions::Create(options), {}, true, false);
    return answer;
  }

  /// Restarts with a configuration of these members, which the engine takes for its own.
  void Configure(const std::string& members) {
    WriteConfiguration(members);
    Restart();
  }

  /// Writes the engine's own configuration of the builder, in a copy of its data.
  void WriteConfiguration(const std::string& members) {
    if (!m_engineData) m_engineData.emplace();
    m_engineData->Write("config/ShaderBuilder.js", "{" + members + "}");
  }

  test::Pixel Draw(const char* effect) { return m_runner->Draw(*CreateMaterial(effect)); }

  test::LogCapture m_log;
  std::optional<test::MaterialRunner> m_runner;
  std::optional<test::EngineDataCopy> m_engineData;
};
