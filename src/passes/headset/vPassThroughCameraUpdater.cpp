/*
 * Writes camera values into a constants block for one view at a time. The constructor matches the
 * buffer's writers with the known camera semantics and keeps the matches as fields. Each Update
 * then builds a CameraWriter, which reads the context's current matrices and writes every field at
 * its own offset. Two of the semantics are whole blocks; they go through the same writer again
 * with the fixed layouts below.
 */
#include <cmath>
#include <unordered_map>
#include <utility>

#include "effects/vDynamicCBDesc.h"
#include "passes/headset/BlockWriter.h"
#include "scene/vSinglePassStereoCB.h"
#include "vCameraBlocks.h"
#include "vPassThroughUpdaters.h"

using Context = vPassThroughContext;
using ZUN::vMatrix44f;

// The first six share their numbers with the context's matrix kinds, so that Write can cast one to
// the other. The rest are composed or calculated and have no matrix of their own in the context.
enum class vPassThroughCameraUpdater::Semantic : uint32_t {
  View = Context::kView,
  ViewInverse = Context::kViewInverse,
  ViewInverseTranspose = Context::kViewInverseTranspose,
  Proj = Context::kProjection,
  ProjInverse = Context::kProjectionInverse,
  UnjitteredProj = Context::kUnjitteredProjection,
  ViewProj,
  ViewProjInverse,
  PrevViewProj,
  EyePosition,
  EyePositionLow,
  NearFarLogFactor,
  NearFarExtended,
  NearFarLogZ,
  NearRectangle,
  FrustumPlanes,
  SinglePassCameras,
  FullCamera,
};

namespace {

using Field = vPassThroughCameraUpdater::Field;
using Semantic = vPassThroughCameraUpdater::Semantic;
using Eye = vSinglePassStereoCB::Eye;
using enum vPassThroughCameraUpdater::Semantic;

/// The engine registers no "NearFarExtended", "NearFarLogZ" or "BufferToViewNearPlane", but a host may.
constexpr std::pair<const char*, Semantic> kCameraSemantics[] = {
    {"ViewMatrix", View},
    {"ViewInverseMatrix", ViewInverse},
    {"ViewInverseTransposeMatrix", ViewInverseTranspose},
    {"ProjMatrix", Proj},
    {"ProjInverseMatrix", ProjInverse},
    {"UnjitteredProjMatrix", UnjitteredProj},
    {"ViewProjMatrix", ViewProj},
    {"ViewProjInverseMatrix", ViewProjInverse},
    {"PrevViewProjMatrix", PrevViewProj},
    {"EyeWorldPos", EyePosition},
    {"EyeWorldPosLow", EyePositionLow},
    {"NearFarLogFactor", NearFarLogFactor},
    {"NearFarExtended", NearFarExtended},
    {"NearFarLogZ", NearFarLogZ},
    {"BufferToViewNearPlane", NearRectangle},
    {"ViewFrustumPlanes", FrustumPlanes},
    {"SinglePassCameras", SinglePassCameras},
    {"FullCamera", FullCamera},
    {"EyeWorldPosHigh", EyePosition},
    {"ViewProj", ViewProj},
    {"EyePosition", EyePosition},
};

// One eye's record. Its headToEye and offsetFromHead are not listed, because no semantic yields
// them; WriteEyeRecords fills them from a ViewTransition.
constexpr Field kSinglePassCameraLayout[] = {
    {offsetof(Eye, view), View},
    {offsetof(Eye, viewInverse), ViewInverse},
    {offsetof(Eye, viewInverseTranspose), ViewInverseTranspose},
    {offsetof(Eye, proj), Proj},
    {offsetof(Eye, projInverse), ProjInverse},
    {offsetof(Eye, viewProj), ViewProj},
    {offsetof(Eye, viewProjInverse), ViewProjInverse},
    {offsetof(Eye, prevViewProj), PrevViewProj},
    {offsetof(Eye, positionHigh), EyePosition},
    {offsetof(Eye, positionLow), EyePositionLow},
    {offsetof(Eye, nearFarLogFactor), NearFarLogFactor},
    {offsetof(Eye, nearFarExtended), NearFarExtended},
    {offsetof(Eye, nearFarLogZ), NearFarLogZ},
    {offsetof(Eye, nearRectangle), NearRectangle},
};

// The block's projectionRatio has no semantic either, so FillFullCamera adds it after these
// fields.
constexpr Field kFullCameraLayout[] = {
    {offsetof(vFullCameraBlock, view), View},
    {offsetof(vFullCameraBlock, prevViewProj), PrevViewProj},
    {offsetof(vFullCameraBlock, proj), Proj},
    {offsetof(vFullCameraBlock, viewProj), ViewProj},
    {offsetof(vFullCameraBlock, viewInverse), ViewInverse},
    {offsetof(vFullCameraBlock, projInverse), ProjInverse},
    {offsetof(vFullCameraBlock, viewProjInverse), ViewProjInverse},
    {offsetof(vFullCameraBlock, viewInverseTranspose), ViewInverseTranspose},
    {offsetof(vFullCameraBlock, unjitteredProj), UnjitteredProj},
    {offsetof(vFullCameraBlock, eyeWorldPos), EyePosition},
    {offsetof(vFullCameraBlock, nearFarLogFactor), NearFarLogFactor},
};

/// A buffer's writers know their semantic only by its evaluator. Filled at the first call that finds any registered.
const auto& CameraSemanticKeys() {
  // An empty map is not final: as long as no name is registered, each call searches again. After
  // that the map no longer changes.
  static std::unordered_map<vSemanticManager::Function, Semantic> s_keys;
  if (!s_keys.empty()) return s_keys;
  for (const auto& [name, semantic] : kCameraSemantics) {
    uint16_t index = 0;
    uint32_t frequency = 0;
    if (Failed(vSemanticManager::GetSemantic(name, index, frequency))) continue;
    // If several names share an evaluator, the last of them in the table decides, so such names
    // need the same meaning.
    if (const vSemanticManager::Function key = vSemanticManager::GetFunction(index)) s_keys[key] = semantic;
  }
  return s_keys;
}

// Writers whose evaluator is not a camera semantic are passed over, and their bytes are not
// touched by Update. The declared size is kept for SinglePassCameras, the one semantic that reads
// it.
void AddCameraFields(std::span<const vSemanticWriter> writers, std::vector<Field>& fields) {
  const auto& keys = CameraSemanticKeys();
  for (const vSemanticWriter& writer : writers) {
    if (const auto found = keys.find(writer.evaluator); found != keys.end())
      fields.push_back({writer.offset, found->second, writer.size});
  }
}

/// Writes the values of one view of a camera.
class CameraWriter {
 public:
  CameraWriter(Context& context, uint32_t camera, uint32_t swapchain, uint32_t view, uint32_t previousView)
      : m_context(context),
        m_camera(camera),
        m_swapchain(swapchain),
        m_previousView(previousView),
        m_index(context.GetUpdatedMatrixDataIndex(camera, swapchain, view)),
        m_terms(Latest(Context::kProjection)) {}

  // Each field gets the rest of the block from its offset on. In a block of 80 bytes, a float
  // matrix of 64 bytes fits at offset 16 but is left out whole at offset 32, where 48 bytes
  // remain. An offset past the end leaves nothing to write to.
  void WriteCameraSemantics(std::span<const Field> fields, BlockWriter block) const {
    for (const Field& field : fields) Write(field, block.At(field.offset));
  }

 private:
  const Context::Matrix& Latest(Context::EMatrixKind kind) const { return m_context.GetLatestMatrix(m_index, kind); }
  vMatrix44f Floats(Context::EMatrixKind kind) const { return vMatrix44f(Latest(kind)); }

  void Write(const Field& field, BlockWriter to) const {
    using enum Context::EMatrixKind;
    switch (field.semantic) {
      case View:
      case ViewInverse:
      case ViewInverseTranspose:
      case Proj:
      case ProjInverse:
      case UnjitteredProj: return to.Write(Floats(static_cast<Context::EMatrixKind>(field.semantic)));
      // Vectors are rows here, so the view comes first and the projection second. Both are
      // narrowed to float before they are multiplied.
      case ViewProj: return to.Write(Floats(kView).Then(Floats(kProjection)));
      // The inverse of a product takes the inverses in reverse order: projection first, then view.
      case ViewProjInverse: return to.Write(Floats(kProjectionInverse).Then(Floats(kViewInverse)));
      // Only the view is the previous one. The projection is the latest, so a change of projection
      // does not show up as movement in this matrix.
      case PrevViewProj:
        return to.Write(vMatrix44f(m_context.GetPreviousLatestMatrix(m_previousView, kView)).Then(Floats(kProjection)));
      case EyePosition: return to.Write(Floats(kViewInverse).GetTranslation());
      // Needs the translation in double precision, since a float has already lost the low digits:
      // 16777217 becomes 16777216.
      case EyePositionLow: return to.Write(ComputeLowPart(Latest(kViewInverse).GetTranslation()));
      case NearFarLogFactor: return to.Write(m_terms.ComputeNearFarLogFactor());
      case NearFarExtended: return to.Write(m_terms.ComputeNearFarExtended());
      case NearFarLogZ: return to.Write(m_terms.ComputeNearFarLogZ());
      case NearRectangle: return to.Write(m_terms.ComputeRectangle(std::abs(m_terms.GetNear())));
      case FrustumPlanes: return to.Write(m_terms.GetPlanes());
      // This case and the next return to WriteCameraSemantics with a fixed layout. Neither layout
      // contains a block semantic, so the nesting ends after one level.
      case SinglePassCameras: return WriteEyeRecords(field.declaredSize, to);
      case FullCamera: return FillFullCamera(to);
    }
  }

  void FillFullCamera(BlockWriter block) const {
    WriteCameraSemantics(kFullCameraLayout, block);
    const Context::Matrix& projection = Latest(Context::kProjection);
    // Two numbers that turn a depth back into a distance, as y / (depth - x) when element (2, 3)
    // is 1. With near 1 and far 2 mapped to depths 0 and 1, the pair is (2, -2): depth 0 gives -2
    // / -2 = 1, and depth 1 gives -2 / -1 = 2. Without perspective, element (2, 3) is 0 and cannot
    // divide, so the pair is left at its default.
    const ZUN::vVec2d ratio =
        m_terms.IsPerspective() ? ZUN::vVec2d(projection(2, 2) / projection(2, 3), projection(3, 2)) : ZUN::vVec2d();
    block.At(offsetof(vFullCameraBlock, projectionRatio)).Write(ZUN::vVec2f(ratio));
  }

  /// As many as fit. They all get the same previous view.
  void WriteEyeRecords(size_t declaredSize, BlockWriter field) const {
    // A declared size below that of the whole structure is raised to it, and the result is capped
    // by what is left of the block. The division in the loop drops a partial record: room for two
    // and a half gives two.
    const size_t room = std::min(std::max(declaredSize, sizeof(vSinglePassStereoCB)), field.GetSize());
    for (uint32_t view = 0; view < m_context.GetViewCount() && view < room / sizeof(Eye); ++view) {
      const BlockWriter record = field.At(view * sizeof(Eye));
      // Each record needs a writer of its own, because the data index and the projection terms
      // belong to one view.
      const CameraWriter eye(m_context, m_camera, m_swapchain, view, m_previousView);
      eye.WriteCameraSemantics(kSinglePassCameraLayout, record);
      const ViewTransition transition(m_context, eye.m_index);
      record.At(offsetof(Eye, headToEye)).Write(transition.matrices);
      record.At(offsetof(Eye, offsetFromHead)).Write(transition.displacement);
    }
  }

  Context& m_context;
  uint32_t m_camera;
  uint32_t m_swapchain;
  uint32_t m_previousView;
  uint32_t m_index;
  // Must stay below m_context and m_index: members are initialized in the order of their
  // declaration, and this one's initializer calls Latest, which reads both.
  vProjectionTerms m_terms;
};

}  // namespace

vPassThroughCameraUpdater::vPassThroughCameraUpdater(uint32_t camera, uint8_t swapchain, int8_t eye,
                                                     int8_t previousView, Context& context,
                                                     const vDynamicCBDesc& buffer)
    : vPassThroughUpdater(camera, swapchain, eye, context), m_previousView(previousView) {
  for (const auto* writers : {&buffer.viewWriters, &buffer.otherWriters, &buffer.nodeWriters})
    AddCameraFields(*writers, m_fields);
}

void vPassThroughCameraUpdater::Update(void* destination, uint32_t size, uint32_t view) {
  const uint32_t eye = _GetEye(view);
  // A negative m_previousView means that each eye uses its own previous view; otherwise all of
  // them use the one given.
  const uint32_t previousView = m_previousView < 0 ? eye : static_cast<uint32_t>(m_previousView);
  CameraWriter(*m_context, m_camera, m_swapchain, eye, previousView)
      .WriteCameraSemantics(m_fields, {destination, size});
}
