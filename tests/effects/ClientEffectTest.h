#pragma once

#include "effects/ReadXml.h"
#include "effects/vEffect.h"
#include "effects/vQOVALoader.h"
#include "support/EngineTest.h"

namespace test {

/// How a client effect of a test is made and drawn.
enum class ClientKind {
  Raster,  ///< a version 1 effect, drawn
  Legacy,  ///< a version 0 effect, whose sources nothing searches for words, drawn
  Hit,     ///< a version 1 effect, traced
};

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

  /// The scene's nodes of filter "A" traced by the effect RayCast into the target "Traced", then drawn.
  void TraceAndDraw() {
    SetPasses({R"({"Action": "CreateBVH", "Filters": ["A"], "AS": "Scene", "RequireRTMaterial": true})",
               R"({"Action": "TraceRays", "AS": "Scene", "MaterialName": "RayCast", "Inputs": ["Traced"],
                   "RaytraceOutput": "Traced", "PartialPrepare": true})",
               ScenePass()},
              R"({"Name": "Scene", "Type": "AS"},
                 {"Name": "Traced", "Type": "RenderTarget", "Format": "R8G8B8A8_UNORM", "Access": "WRITE_ONLY",
                  "SizeReference": "BackBuffer", "Width": 1, "Height": 1})");
  }

  const vEffectPass& FirstPass() const { return m_desc.techniques[0].passes[0]; }

  static Material ClientMaterial(const char* name) {
    return vMaterial::CreateInstance(vQOVALoader::LoadEffect({EFormat::PQOVA_1, EFormat::PQOVA_0}, name, true));
  }

  vEffectDesc m_desc;
};

}  // namespace test
