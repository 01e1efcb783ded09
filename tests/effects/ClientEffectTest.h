#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <glslang/SPIRV/spirv.hpp>

#include "effects/ReadXml.h"
#include "effects/vEffect.h"
#include "effects/vQOVALoader.h"
#include "graphics/vCapabilitiesManager.h"
#include "support/EngineTest.h"

namespace test {

/// How a client effect of a test is made and drawn.
enum class ClientKind {
  Raster,  ///< a version 1 effect, drawn
  Legacy,  ///< a version 0 effect, whose sources nothing searches for words, drawn
  Hit,        ///< a version 1 effect, traced
  LegacyHit,  ///< a version 0 effect, traced
};

/// Whether the device traces rays, without which the tests of hit stages are skipped.
inline bool CanTraceRays() {
  return vCapabilitiesManager::GetInstance()->IsFeatureSupported(vCapabilitiesManager::Feature::RayTracingEXT);
}

/// Plays a compiler process taken over: says that the stage's first addition of floats adds integers, which passes
/// every check of the host and which the validator refuses once the stage is linked. False where it adds no floats.
inline bool ForgeFloatAddition(std::vector<uint32_t>& words) {
  constexpr size_t kHeaderWords = 5;
  for (size_t at = kHeaderWords; at < words.size(); at += words[at] >> spv::WordCountShift) {
    if ((words[at] & spv::OpCodeMask) != spv::OpFAdd) continue;
    words[at] = (words[at] & ~spv::OpCodeMask) | spv::OpIAdd;
    return true;
  }
  return false;
}

/// Plays a compiler process taken over: moves the stage's first specialization id onto a new specialization constant
/// of a 32-bit integer, so that the pipeline would set the engine's boolean there. False where the stage has no
/// specialization id or no such type.
inline bool ForgeSpecializationId(std::vector<uint32_t>& words) {
  constexpr size_t kHeaderWords = 5, kIdBoundWord = 3;
  size_t decoration = 0, intType = 0;
  for (size_t at = kHeaderWords; at < words.size(); at += words[at] >> spv::WordCountShift) {
    const uint32_t op = words[at] & spv::OpCodeMask;
    if (op == spv::OpDecorate && words[at + 2] == spv::DecorationSpecId && decoration == 0) decoration = at;
    if (op == spv::OpTypeInt && words[at + 2] == 32 && intType == 0) intType = at;
  }
  if (decoration == 0 || intType == 0) return false;
  const uint32_t constant = words[kIdBoundWord]++;
  words[decoration + 1] = constant;
  constexpr uint32_t kWords = 4;
  const uint32_t made[] = {kWords << spv::WordCountShift | spv::OpSpecConstant, words[intType + 1], constant, 3};
  const size_t after = intType + (words[intType] >> spv::WordCountShift);
  words.insert(words.begin() + static_cast<std::ptrdiff_t>(after), std::begin(made), std::end(made));
  return true;
}

/// The engine with the shipped client-effect data, and ways to write client effects.
class ClientEffectTest : public EngineTest {
 protected:
  using EFormat = vQOVALoader::EFormat;

  static constexpr const char* kVersion1 = "<VERSION>1</VERSION>";

  static std::string Inherit(const std::string& model) {
    return "<INHERITANCE>" + model + "</INHERITANCE>" + kVersion1;
  }

  /// Writes an effect whose technique "Default" has one pass, and the source of the same name. Returns its path.
  std::string WriteClient(const std::string& name, const std::string& head, const std::string& pass,
                          const std::string& source = "") {
    m_files.Write(name + ".glsl", source);
    return m_files.Write(
        "client-effects/" + name + ".xml",
        Document("PQOVA", head + "<TECHNIQUE><NAME>Default</NAME><PASS>" + pass + "</PASS></TECHNIQUE>"));
  }

  bool Load(const std::string& path, EFormat format = EFormat::PQOVA_1) {
    return Succeeded(vQOVALoader::GetInstance()->LoadEffectDesc(path.c_str(), format, m_desc));
  }

  /// The scene's nodes of filter "A" traced by the material `rays` (the engine's RayCast) into the target "Traced",
  /// then drawn.
  void TraceAndDraw(const std::string& rays = "RayCast") {
    SetPasses({R"({"Action": "CreateBVH", "Filters": ["A"], "AS": "Scene", "RequireRTMaterial": true})",
               R"({"Action": "TraceRays", "AS": "Scene", "MaterialName": ")" + rays + R"(", "Inputs": ["Traced"],
                   "RaytraceOutput": "Traced", "PartialPrepare": true})",
               ScenePass()},
              R"({"Name": "Scene", "Type": "AS"},
                 {"Name": "Traced", "Type": "RenderTarget", "Format": "R8G8B8A8_UNORM", "Access": "WRITE_ONLY",
                  "SizeReference": "BackBuffer", "Width": 1, "Height": 1})");
  }

  /// Two client effects: "Blue", which draws blue and has no ray-tracing technique, and "BlueHit", which is lit when
  /// drawn and traces blue.
  void WriteBlueEffects() {
    WriteClient("Blue", Inherit("Basic"), "<FRAGMENT_STAGE>Blue</FRAGMENT_STAGE>",
                "void ClientColor(SurfaceData surface, inout vec4 color) { color = vec4(0.0, 0.0, 1.0, 1.0); }");
    // Commons reach every stage of the pass, and the closest-hit source only that stage.
    m_files.Write("BlueCall.glsl",
                  "void BlueHit(inout vec4 color);\n"
                  "void ClientColor(SurfaceData surface, inout vec4 color) { BlueHit(color); }\n");
    m_files.Write("BlueHit.glsl", "void BlueHit(inout vec4 color) { color = vec4(0.0, 0.0, 1.0, 1.0); }\n");
    m_files.Write("client-effects/BlueHit.xml",
                  Document("PQOVA", Inherit("EKomuPBR") +
                                        "<TECHNIQUE><NAME>Default</NAME><PASS><LIGHTING>true</LIGHTING></PASS>"
                                        "</TECHNIQUE><TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS>"
                                        "<COMMONS>BlueCall</COMMONS><CLOSEST_HIT_STAGE>BlueHit</CLOSEST_HIT_STAGE>"
                                        "</RAYTRACING_PASS></TECHNIQUE>"));
  }

  /// A client effect on EKomuPBR, lit when drawn, whose closest-hit stage is the source `name`, which defines
  /// `void Forge(inout vec4 color)` for its ClientColor to call.
  void WriteHitEffect(const std::string& name, const std::string& source) {
    m_files.Write("HitCall.glsl",
                  "void Forge(inout vec4 color);\n"
                  "void ClientColor(SurfaceData surface, inout vec4 color) { Forge(color); }\n");
    m_files.Write(name + ".glsl", source);
    m_files.Write("client-effects/" + name + ".xml",
                  Document("PQOVA", Inherit("EKomuPBR") +
                                        "<TECHNIQUE><NAME>Default</NAME><PASS><LIGHTING>true</LIGHTING></PASS>"
                                        "</TECHNIQUE><TECHNIQUE><NAME>RT</NAME><RAYTRACING_PASS>"
                                        "<COMMONS>HitCall</COMMONS><CLOSEST_HIT_STAGE>" +
                                        name + "</CLOSEST_HIT_STAGE></RAYTRACING_PASS></TECHNIQUE>"));
  }

  const vEffectPass& FirstPass() const { return m_desc.techniques[0].passes[0]; }

  static Material ClientMaterial(const char* name) {
    return vMaterial::CreateInstance(vQOVALoader::LoadEffect({EFormat::PQOVA_1, EFormat::PQOVA_0}, name, true));
  }

  vEffectDesc m_desc;
};

}  // namespace test
