/*
 * Starts an engine for each test and offers short ways to build scenes, run frames and read pixels
 * back. SetUp writes two stock effects and fills m_request with a scene, a camera, a render buffer
 * and one pass; the Make and Add helpers extend that scene. Rendering submits the request and
 * executes it, with a capture attached where a picture is wanted. TearDown releases what the
 * fixture holds before the engine stops, then checks that neither the validation layer nor the log
 * has anything to report.
 */
#include "support/EngineTest.h"

#include <algorithm>
#include <cstdlib>

#include "core/vResourceManager.h"
#include "core/vVertexDeclaration.h"
#include "graphics/vBackendManager.h"
#include "graphics/vDeviceManager.h"
#include "graphics/vGraphicsCore.h"
#include "passes/vPassResourceManager.h"
#include "support/Paths.h"

namespace test {
namespace {

// Effects refer to this buffer by its file name, TintConstants, while shaders reach it by the NAME
// inside, as Tint.Color.
constexpr const char* kTintBuffer = R"(<CONSTANT_BUFFER xmlns="urn:qova0">
  <NAME>Tint</NAME>
  <UNIFORM><NAME>Color</NAME><TYPE>float4</TYPE><DEFAULT_VALUE>1 1 1 1</DEFAULT_VALUE></UNIFORM>
</CONSTANT_BUFFER>)";

// EFFECT stays open here; WriteEffect appends the declarations and the technique and closes it.
constexpr const char* kEffectHead = R"(<EFFECT xmlns="urn:qova0">
  <CONSTANT_BUFFER><NAME>CameraConstants</NAME><STAGES>VertexStage</STAGES></CONSTANT_BUFFER>
  <CONSTANT_BUFFER><NAME>NodeConstants</NAME><STAGES>VertexStage</STAGES></CONSTANT_BUFFER>
  <CONSTANT_BUFFER><NAME>TintConstants</NAME><STAGES>FragmentStage</STAGES></CONSTANT_BUFFER>)";

// These names are the contract with the shader text, which uses _SBPosition, _SBTexCoord0, uv and
// color without declaring them.
constexpr const char* kStreams = R"(
  <STREAM>
    <STAGES>Application_Vertex</STAGES>
    <VARYING><NAME>_SBPosition</NAME><TYPE>float3</TYPE></VARYING>
    <VARYING><NAME>_SBTexCoord0</NAME><TYPE>float2</TYPE></VARYING>
  </STREAM>
  <STREAM><STAGES>Vertex_Fragment</STAGES><VARYING><NAME>uv</NAME><TYPE>float2</TYPE></VARYING></STREAM>
  <STREAM>
    <STAGES>Fragment_Render</STAGES>
    <VARYING><NAME>color</NAME><TYPE>float4</TYPE><LOCATION>0</LOCATION></VARYING>
  </STREAM>)";

// The layout must match vVertexDeclaration::PositionUV(), since MakeTriangles writes these structs
// straight into the locked vertices.
struct Vertex {
  ZUN::vVec3f position;
  ZUN::vVec2f uv;
};

}  // namespace

void EngineTest::SetUp() {
  // This comes before the engine starts. Without validation the variable is unset, so a value from
  // the surrounding environment does not count either.
  m_validation.emplace("VRENDER_VALIDATION", m_isValidated ? std::optional<std::string>("1") : std::nullopt);
  m_engine = example::Engine::Start({m_files.Path(), m_dataDir});
  ASSERT_TRUE(m_engine) << m_log.Text();

  m_files.Write("TintConstants.xml", kTintBuffer);
  WriteEffect("TestFlat", {});
  WriteEffect("TestTextured",
              {.fragment = "color = texture(Map, uv);",
               .declarations = "<SAMPLER><NAME>Map</NAME><SAMPLER_TYPE>sampler2D</SAMPLER_TYPE></SAMPLER>"});

  m_cullingSystem = vNullCS::CreateInstance();
  m_request.scene = vScene::CreateInstance();
  m_request.scene->AddCullingSystem(m_cullingSystem.Get());
  m_request.device = vDeviceManager::GetInstance()->GetDevice();
  m_request.options = &m_options;
  AddCamera();
  // SetPasses builds its runtime on this buffer, so the buffer has to exist first.
  m_renderBuffer = MakeRenderBuffer();
  SetPasses({ScenePass()});
}

void EngineTest::TearDown() {
  // Nodes go before primitives, because their geometries refer to primitives that m_primitives
  // owns.
  m_nodes.clear();
  m_primitives.clear();
  // This drops the scene, the cameras and the pass runtime, which was made on m_renderBuffer,
  // before the buffers are deleted.
  m_request = {};
  m_options = {};
  m_cullingSystem = nullptr;
  for (const handletd<vRenderBuffer> buffer : m_renderBuffers) vPassResourceManager::DeleteRenderBuffer(buffer);
  m_renderBuffers.clear();
  m_engine.reset();
  m_validation.reset();  // so that a test after it, of another fixture, starts the engine as it would alone
  // Checked after the engine has stopped, so that messages from its shutdown count too.
  EXPECT_EQ(vBackendManager::GetValidationMessageCount(), 0u);
  EXPECT_EQ(m_log.Text(), "");
}

std::string EngineTest::ScenePass(const std::string& keys, bool clears) {
  // The text before `keys` ends in a comma, so `keys` holds bare members, with no comma of its own
  // at either end.
  return R"({"Action": "RenderSceneGraph", "RenderTargets": ["BackBuffer"], )" +
         std::string(clears ? R"("ClearColor": [0, 0, 0, 1], "ClearZ": 1, )" : "") + keys + "}";
}

vPassSystemDesc EngineTest::DescribePasses(const std::vector<std::string>& passes, const std::string& resources,
                                           const std::string& passSlots) {
  std::string layer;
  // Passes P and Q become "P, Q": a separator goes in front of each pass but the first.
  for (const std::string& pass : passes) layer += (layer.empty() ? "" : ", ") + pass;

  vPassSystemDesc desc;
  // The order must agree with the kFilter constants: "D" is fourth, so it is bit 3, which is 8.
  vPassSystemDesc::ReadFiltersFromBuffer(desc, R"({"Filters": ["A", "B", "C", "D"]})");
  vPassSystemDesc::ReadResourceSetFromBuffer(
      desc, (R"({"Resources": [)" + resources + R"(], "PassSlots": [)" + passSlots + "]}").c_str());
  vPassSystemDesc::ReadLayersConfigFromBuffer(desc, (R"({"Main": [)" + layer + "]}").c_str());
  return desc;
}

void EngineTest::SetPasses(const std::vector<std::string>& passes, const std::string& resources,
                           const std::string& passSlots) {
  // The old runtime goes first, so that its resource names are free for other descriptions.
  m_request.passSystemRuntime = nullptr;
  m_request.passSystemRuntime =
      vPassSystemRuntime::CreateInstance(DescribePasses(passes, resources, passSlots), m_renderBuffer);
}

handletd<vRenderBuffer> EngineTest::MakeRenderBuffer(uint32_t width, uint32_t height, uint32_t samples) {
  vRenderBuffer::Desc desc;
  vRenderBuffer::FillOffscreenBufferDesc(desc, EColorFormat::RGBA8, vTextureFormat::D24_UNORM_S8_UINT, samples,
                                         m_request.device, width, height);
  // The handle is written into the fixture's list, from which TearDown deletes it; the caller gets
  // a copy and must not delete the buffer itself.
  vPassResourceManager::CreateRenderBuffer(desc, &m_renderBuffers.emplace_back());
  return m_renderBuffers.back();
}

void EngineTest::WriteEffect(const std::string& name, const EffectSource& source) {
  m_files.Write(name + ".xml", kEffectHead + source.declarations +
                                   "<TECHNIQUE><NAME>Default</NAME><PASS><NAME>Default</NAME><VERTEX_STAGE>" + name +
                                   "</VERTEX_STAGE><FRAGMENT_STAGE>" + name + "</FRAGMENT_STAGE>" + kStreams +
                                   source.pass + "</PASS></TECHNIQUE></EFFECT>");
  // One file serves both stages, and VERTEX_SHADER picks the half. uv is set ahead of
  // source.vertex, so that text can overwrite it.
  m_files.Write(name + ".glsl", "void main() {\n#ifdef VERTEX_SHADER\nuv = _SBTexCoord0;\n" + source.vertex +
                                    "\n#else\n" + source.fragment + "\n#endif\n}\n");
}

EngineTest::Material EngineTest::MakeMaterial(const char* effect) {
  // The cast is unchecked and relies on the type name "Effect". The effect's files must be in
  // place before this call.
  return vMaterial::CreateInstance(static_cast<vEffect*>(vResourceManager::GetInstance()->Get("Effect", effect)));
}

EngineTest::Material EngineTest::FlatMaterial(Pixel color) {
  Material material = MakeMaterial("TestFlat");
  SetColor(material, color);
  return material;
}

EngineTest::Material EngineTest::TexturedMaterial(const Texture& texture) {
  Material material = MakeMaterial("TestTextured");
  EXPECT_EQ(material->SetParameterTexture("Map", texture.Get()), kStatusOk);
  return material;
}

void EngineTest::SetColor(const Material& material, Pixel color) {
  // Scales bytes to the range 0 to 1: 255 becomes 1 and 51 becomes 0.2.
  EXPECT_EQ(material->SetParameterFloat4("Color", ZUN::vVec4f(color.r, color.g, color.b, color.a) * (1 / 255.0f)),
            kStatusOk);
}

EngineTest::Texture EngineTest::MakeTexture(const std::vector<Pixel>& texels, uint32_t width) {
  return vTextureResource::CreateInstance({.width = width,
                                           .height = static_cast<uint32_t>(texels.size() / width),
                                           .format = vTextureFormat::R8G8B8A8_UNORM},
                                          {.data = vDataBlob::View(texels.data(), texels.size() * sizeof(Pixel))});
}

vPrimitive* EngineTest::MakeTriangles(const std::vector<ZUN::vVec3f>& corners) {
  // The bounds start from the first corner, so the list must not be empty.
  ZUN::vVec3f low = corners.front(), high = low;
  for (const ZUN::vVec3f& corner : corners) low = Min(low, corner), high = Max(high, corner);
  const auto toVertex = [&](const ZUN::vVec3f& corner) {
    // v runs down while y runs up: in a square from -1 to 1, the corner (-1, 1) gets (0, 0) and
    // (1, -1) gets (1, 1). The corners must differ in both x and y, or this divides by zero.
    return Vertex{corner, {(corner.x - low.x) / (high.x - low.x), (high.y - corner.y) / (high.y - low.y)}};
  };

  const auto count = static_cast<uint32_t>(corners.size());
  // A deque keeps its elements in place as it grows, so pointers returned earlier stay valid until
  // TearDown.
  vPrimitive& primitive = m_primitives.emplace_back();
  EXPECT_EQ(primitive.CreateVertices(count, vVertexDeclaration::PositionUV()), kStatusOk);
  std::ranges::transform(corners, static_cast<Vertex*>(primitive.LockVertices(0, count)), toVertex);
  primitive.UnlockVertices();
  primitive.SetTopology(vGeometryTopology::Triangles);
  primitive.SetPrimitiveCount(count);
  primitive.Prepare();
  return &primitive;
}

vPrimitive* EngineTest::MakeQuad(const Quad& quad) {
  const auto [left, bottom, right, top, z] = quad;
  // Two triangles share the diagonal from bottom left to top right, and both run
  // counter-clockwise.
  return MakeTriangles(
      {{left, bottom, z}, {right, bottom, z}, {right, top, z}, {left, bottom, z}, {right, top, z}, {left, top, z}});
}

ZUN::vRefPtr<vGeometry> EngineTest::MakeGeometry(const Material& material, const std::vector<vPrimitive*>& primitives) {
  ZUN::vRefPtr<vGeometry> geometry = vGeometry::CreateInstance();
  geometry->SetFilterCount(1);
  // With all 64 bits set, the group shares a bit with whatever nonzero filters a node has. At each
  // level the count is set before its slots are filled.
  geometry->SetFilterValue(0, ~uint64_t{0});
  geometry->SetMaterialCount(0, 1);
  geometry->SetMaterial(0, 0, material.Get());
  geometry->SetPrimitiveCount(0, 0, static_cast<uint32_t>(primitives.size()));
  for (uint32_t i = 0; i < primitives.size(); ++i) geometry->GetPrimitive(0, 0, i) = primitives[i];
  return geometry;
}

vNode3D* EngineTest::AddNode(const ZUN::vRefPtr<vRenderable>& renderable, uint64_t filters) {
  vNode3D* node = m_nodes.emplace_back(vNode3D::CreateInstance()).Get();
  node->SetRenderable(renderable.Get());
  node->SetFilters(filters);
  node->SetBoundingSphere({.radius = 1});
  m_cullingSystem->AddNode3D(node);
  return node;
}

vNode3D* EngineTest::AddQuad(const Material& material, const Quad& quad, uint64_t filters) {
  return AddNode(MakeGeometry(material, {MakeQuad(quad)}), filters);
}

void EngineTest::RemoveNode(vNode3D* node) {
  // This drops the fixture's reference, so the pointer must not be used afterwards.
  std::erase_if(m_nodes, [node](const vNode3D::Ptr& each) { return each.Get() == node; });
}

vCamera& EngineTest::AddCamera() {
  vCamera& camera = **m_request.cameras.Emplace(vCamera::CreateInstance());
  // The view moves the world back by 2, which puts the eye at z = 2 looking towards negative z. A
  // point at z = 1 is then 1 away, on the near plane, and one at z = -1 is 3 away, on the far
  // plane.
  camera.SetViewAndProjMatrix(ZUN::vMatrix44d::Translation({0, 0, -2}), ComputeOrthoMatrix(-1, 1, -1, 1, 1, 3));
  return camera;
}

Picture EngineTest::Render() {
  vCapturedImage image;
  vSyncedCaptureDescription capture;
  capture.destination = &image;
  vRenderManager::Render(m_request);
  vRenderManager::ExecuteRequests(nullptr, &capture);
  // m_request.options points at m_options, so the next frame sees the new number without further
  // setup.
  ++m_options.frameId;
  return Picture(image);
}

void EngineTest::RunFrame() {
  vRenderManager::Render(m_request);
  vRenderManager::ExecuteRequests();
  ++m_options.frameId;
}

Picture EngineTest::Read(handletd<vFrameBuffer> frameBuffer) {
  vCapturedImage image;
  vCaptureDescription capture{.destination = &image};
  // This request carries no scene and no passes, so it draws nothing over the contents, and the
  // frame number stays as it is.
  vRenderManager::Render({.device = m_request.device, .captureFramebuffer = frameBuffer});
  vRenderManager::ExecuteRequests(&capture);
  return Picture(image);
}

Picture EngineTest::Read(handletd<vRenderBuffer> renderBuffer) {
  return Read(vPassResourceManager::GetFramebuffer(renderBuffer));
}

Picture EngineTest::ReadTarget(const char* name, uint16_t slice, uint32_t mip) {
  // The lookup goes by the hash of the name in the current pass system. A target that is unknown
  // or has no texture yet fails the test and gives an empty picture, instead of following a null
  // pointer.
  const vPassRuntimeResource* resource = m_request.passSystemRuntime->ResolveResource(ZUN::HashName(name));
  if (!resource || !resource->GetTexture()) {
    ADD_FAILURE() << "No pass has used a render target " << name;
    return {};
  }
  vFrameBuffer::Desc desc{.attachmentCount = 1};
  // Wraps just the one mip level and layer asked for. The frame buffer is temporary and has to
  // last until Read has returned the pixels.
  desc.attachments[0] = {.texture = resource->GetTexture()->GetTexHandle(), .mipLevel = mip, .layer = slice};
  handletd<vFrameBuffer> frameBuffer;
  vGraphicsCore::CreateFrameBuffer(nullptr, desc, &frameBuffer);
  Picture picture = Read(frameBuffer);
  vGraphicsCore::DeleteFrameBuffer(nullptr, frameBuffer);
  return picture;
}

std::string EngineTest::TakeLog() {
  // The text is copied out before the clear, which also empties what TearDown will check.
  std::string text = m_log.Text();
  m_log.Clear();
  return text;
}

}  // namespace test
