#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/vNullCS.h"
#include "frame/vRenderManager.h"
#include "frame/vRenderRequest.h"
#include "frame/vRequestOptions.h"
#include "host/Engine.h"
#include "passes/vPassSystemDesc.h"
#include "scene/vGeometry.h"
#include "scene/vMaterial.h"
#include "scene/vNode3D.h"
#include "scene/vPrimitive.h"
#include "support/EnvironmentScope.h"
#include "support/LogCapture.h"
#include "support/Paths.h"
#include "support/Picture.h"
#include "support/TempDir.h"

namespace test {

/// A rectangle that faces the default camera, which sees -1 to 1 on all three axes; a larger z is nearer.
struct Quad {
  float left = -1, bottom = -1, right = 1, top = 1, z = 0;
};

inline constexpr Quad kLeftHalf{.right = 0}, kRightHalf{.left = 0};

/// The filters of every pass system that EngineTest makes, as a node's bits: "A", "B", "C" and "D".
inline constexpr uint64_t kFilterA = 1, kFilterB = 2, kFilterC = 4, kFilterD = 8;

/// An effect with one technique and one pass. Its vertex stage sees `Camera` and `Node`, and hands `vec2 uv` to the
/// fragment stage, which sees the material's `vec4 Tint.Color` and writes `vec4 color`.
struct EffectSource {
  std::string fragment = "color = Tint.Color;";  ///< the body of main, as is the next
  std::string vertex = "gl_Position = Camera.ProjMatrix * Node.WorldViewMatrix * vec4(_SBPosition, 1.0);";
  std::string declarations;  ///< XML inside EFFECT: textures, buffers, state groups
  std::string pass;          ///< XML inside PASS: states, options
};

/// The whole engine under the validation layer, and a request that is ready to render:
///
///     AddQuad(FlatMaterial(kRed), kLeftHalf);
///     EXPECT_EQ(Render().AtClip(-0.5, 0), kRed);
///
/// At first the request has one layer, which clears a 64 by 64 buffer to black and draws filter "A" into it.
/// A test fails if it leaves a message in the log, unless it has called `TakeLog` since.
///
/// A derived fixture must let go of its own engine objects before it calls this TearDown.
class EngineTest : public testing::Test {
 protected:
  using Material = ZUN::vSmartPtr<vMaterial>;
  using Texture = ZUN::vSmartPtr<vTextureResource>;

  static constexpr uint32_t kSize = 64;

  void SetUp() override;
  void TearDown() override;

  // The pass system.

  /// A "RenderSceneGraph" pass into the back buffer, with more keys. The first pass of a layer should clear.
  static std::string ScenePass(const std::string& keys = R"("Filters": ["A"])", bool clears = true);
  /// One layer of these pass objects. `resources` are the elements of "Resources", `passSlots` those of "PassSlots".
  static vPassSystemDesc DescribePasses(const std::vector<std::string>& passes, const std::string& resources = "",
                                        const std::string& passSlots = "");
  /// Gives the request a new runtime for those passes, on `m_renderBuffer`.
  void SetPasses(const std::vector<std::string>& passes, const std::string& resources = "",
                 const std::string& passSlots = "");
  /// An offscreen R8G8B8A8_UNORM buffer with depth and stencil, deleted after the test.
  handletd<vRenderBuffer> MakeRenderBuffer(uint32_t width = kSize, uint32_t height = kSize, uint32_t samples = 1);

  // Materials. Any other file that the engine is to find by name goes into `m_files`.

  /// Writes the effect `name` and its shader.
  void WriteEffect(const std::string& name, const EffectSource& source);
  static Material MakeMaterial(const char* effect);
  /// Draws in one colour, its parameter "Color".
  static Material FlatMaterial(Pixel color);
  /// Draws its texture "Map".
  static Material TexturedMaterial(const Texture& texture);
  static void SetColor(const Material& material, Pixel color);
  /// R8G8B8A8_UNORM, top row first.
  static Texture MakeTexture(const std::vector<Pixel>& texels, uint32_t width = 1);

  // The scene. The fixture keeps these alive.

  /// A prepared list of counter-clockwise triangles. The texture coordinates are (0, 0) at the top left of its bounds.
  vPrimitive* MakeTriangles(const std::vector<ZUN::vVec3f>& corners);
  vPrimitive* MakeQuad(const Quad& quad = {});
  /// One group that answers every filter.
  static ZUN::vRefPtr<vGeometry> MakeGeometry(const Material& material, const std::vector<vPrimitive*>& primitives);
  /// A node at the origin in `m_cullingSystem`, with a bounding sphere of radius 1.
  vNode3D* AddNode(const ZUN::vRefPtr<vRenderable>& renderable, uint64_t filters = kFilterA);
  vNode3D* AddQuad(const Material& material, const Quad& quad = {}, uint64_t filters = kFilterA);
  /// Destroys the node, and whatever only it held.
  void RemoveNode(vNode3D* node);
  /// Another camera like the first, appended to the request's.
  vCamera& AddCamera();
  vCamera& Camera() { return *m_request.cameras[0]; }

  // Frames.

  /// Runs one frame of `m_request` and returns its back buffer.
  Picture Render();
  /// The same without reading anything back.
  void RunFrame();
  /// What a frame buffer, a render buffer or a render target of the request's pass system holds now.
  Picture Read(handletd<vFrameBuffer> frameBuffer);
  Picture Read(handletd<vRenderBuffer> renderBuffer);
  Picture ReadTarget(const char* name, uint16_t slice = 0, uint32_t mip = 0);

  /// The messages so far, one to a line. They no longer fail the test.
  std::string TakeLog();

  bool m_isValidated = true;  ///< a derived fixture's constructor may turn the validation layer off
  LogCapture m_log;
  TempDir m_files;  ///< searched before the shipped data
  std::filesystem::path m_dataDir = DataDir();  ///< a fixture may start the engine on a copy of its own
  std::unique_ptr<example::Engine> m_engine;
  handletd<vRenderBuffer> m_renderBuffer;
  ZUN::vSmartPtr<vNullCS> m_cullingSystem;
  vRequestOptions m_options;
  vRenderRequest m_request;

 private:
  std::optional<EnvironmentScope> m_validation;
  std::vector<handletd<vRenderBuffer>> m_renderBuffers;
  std::deque<vPrimitive> m_primitives;
  std::vector<vNode3D::Ptr> m_nodes;
};

}  // namespace test
