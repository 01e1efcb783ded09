#pragma once

#include <cstdint>

#include "kernel/vExport.h"

/// Settings that shader generation and materials read. A host changes them before the engine starts, if at all.
class vRenderEngineConfig {
 public:
  /// The level of GLSL that the back-end compiles: desktop, with real uniform blocks.
  static constexpr uint32_t kDesktopVersionCode = 7;

  uint32_t GetOpenGLVersion() const { return m_openGLVersion; }
  bool IsShaderIntrospectionDisabled() const { return m_shaderIntrospectionDisabled; }
  bool IsGammaCorrectionAvailable() const { return m_gammaCorrectionAvailable; }
  /// Whether compute shaders should take their driver work-around.
  bool IsWeirdNvidiaBugAsked() const { return m_weirdNvidiaBugAsked; }

  void SetOpenGLVersion(uint32_t code) { m_openGLVersion = code; }
  void SetShaderIntrospectionDisabled(bool disabled) { m_shaderIntrospectionDisabled = disabled; }
  void SetGammaCorrectionAvailable(bool available) { m_gammaCorrectionAvailable = available; }
  void SetWeirdNvidiaBugAsked(bool asked) { m_weirdNvidiaBugAsked = asked; }

 private:
  uint32_t m_openGLVersion = kDesktopVersionCode;
  bool m_shaderIntrospectionDisabled = false;
  bool m_gammaCorrectionAvailable = true;
  bool m_weirdNvidiaBugAsked = false;
};

class VRENDER_API vRenderEngineConfigManager {
 public:
  /// Null while no back-end runs.
  static vRenderEngineConfig* GetInstance();
};
