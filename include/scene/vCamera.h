#pragma once

#include <array>
#include <cstdint>

#include "core/vMatrixFunctions.h"
#include "kernel/vRefPtr.h"
#include "kernel/vTFrustum.h"

/// The host's account of how a headset camera's view is built; a host may derive from it. It stays the host's.
struct vCameraBuildData {
  uint32_t semanticId = 0;  ///< chooses the pass-through context's updater for the camera
};

/// A view and a projection, with what culling, levels of detail and stereo need besides. core/vMatrixFunctions.h makes
/// the matrices. Reference counted. The host changes a camera between frames; the frame thread reads it.
class VRENDER_API vCamera : public ZUN::vRefPtrObject {
 public:
  using Matrix = ZUN::vMatrix44d;
  /// The near rectangle and then the far one, each as bottom left, top left, top right, bottom right.
  using Corners = std::array<ZUN::vVec4d, 8>;
  /// Where each slice ends, measured from the near plane.
  using SplitDistances = std::array<float, 16>;

  enum class EProjectionType : uint8_t { Perspective, Orthographic, Unknown = 255 };
  /// Which view of a multi-view set the camera is.
  enum class E3DStereoType : uint8_t { Mono, Left, Right, ThirdView, FourthView };
  /// How a depth range is cut into slices.
  enum class ESplitMethod : uint8_t { Uniform, Logarithmic, Blended, Explicit };

  static constexpr uint32_t kNoIndex = 0xFFFFFFFF;

  /// A camera with identity matrices and no references; null when memory is exhausted.
  static vCamera* CreateInstance();
  vCamera(const vCamera&) = default;
  vCamera& operator=(const vCamera&) = default;

  /// The view is affine. A singular one gives an inverse of infinities.
  void SetViewMatrix(const Matrix& view);
  void SetProjMatrix(const Matrix& projection);
  void SetViewAndProjMatrix(const Matrix& view, const Matrix& projection);
  /// The projection without sub-pixel jitter. Like the projection, it decides the projection type.
  void SetUnjitteredProjMatrix(const Matrix& projection);
  /// What `CopyViewFrom` can apply before the other camera's view.
  void SetViewOffsetMatrix(const Matrix& offset) { m_viewOffset = offset; }

  const Matrix& GetViewMatrix() const { return m_view; }
  const Matrix& GetInvViewMatrix() const { return m_inverseView; }
  const Matrix& GetProjMatrix() const { return m_projection; }
  const Matrix& GetUnjitteredProjMatrix() const { return m_unjitteredProjection; }
  const Matrix& GetViewProjMatrix() const { return m_viewProjection; }
  const Matrix& GetViewOffsetMatrix() const { return m_viewOffset; }
  const Matrix& GetScreenSpaceOffsetMatrix() const { return m_screenSpaceOffset; }
  void GetViewMatrix(Matrix& matrix) const { matrix = m_view; }
  void GetInvViewMatrix(Matrix& matrix) const { matrix = m_inverseView; }
  void GetProjMatrix(Matrix& matrix) const { matrix = m_projection; }
  void GetUnjitteredProjMatrix(Matrix& matrix) const { matrix = m_unjitteredProjection; }
  void GetViewProjMatrix(Matrix& matrix) const { matrix = m_viewProjection; }
  EProjectionType GetProjectionType() const { return m_projectionType; }

  // In world space.
  ZUN::vVec3d GetPosition() const { return m_inverseView.GetTranslation(); }
  ZUN::vVec3d GetDirection() const { return -m_inverseView.GetRow(2).XYZ(); }
  void GetPosition(ZUN::vVec3d& position) const { position = GetPosition(); }
  void GetDirection(ZUN::vVec3d& direction) const { direction = GetDirection(); }

  /// The factors by which geometry chooses its level of detail.
  void SetSag(float first, float second) { m_sag = {first, second}; }
  void GetSag(float& first, float& second) const;
  /// The sag of a node is `a * b` times the radius of its bounding sphere.
  void GetRenderSAG(float& a, float& b) const;

  /// The planes that culling systems test against. The matrix setters leave them alone.
  void SetFrustumForCulling(const ZUN::vTFrustum<double>& frustum) { m_cullingFrustum = frustum; }
  const ZUN::vTFrustum<double>& GetFrustumForCulling() const { return m_cullingFrustum; }
  void GetFrustumForCulling(ZUN::vTFrustum<double>& frustum) const { frustum = m_cullingFrustum; }

  // Other cameras of the same request, by their index in it.

  /// The head camera of an eye camera.
  void SetFatherIndex(uint32_t index) { m_fatherIndex = index; }
  uint32_t GetFatherIndex() const { return m_fatherIndex; }
  /// The camera whose culling serves for this one too.
  void SetCullingIndex(uint32_t index) { m_cullingIndex = index; }
  uint32_t GetCullingIndex() const { return m_cullingIndex; }
  /// The cameras that stand in for the request's eye cameras while this one draws.
  void SetReplaceCameraOverride(uint32_t left, uint32_t right);
  void GetReplaceCameraIndex(uint32_t& left, uint32_t& right) const;

  void SetStereoType(E3DStereoType type) { m_stereoType = type; }
  E3DStereoType GetStereoType() const { return m_stereoType; }
  void SetSwapchainId(uint8_t id) { m_swapchainId = id; }
  uint8_t GetSwapchainId() const { return m_swapchainId; }
  void SetBuildData(const vCameraBuildData* data) { m_buildData = data; }
  const vCameraBuildData* GetBuildData() const { return m_buildData; }

  /// Takes the other camera's matrices and culling frustum, but not its projection type. The view offset goes into
  /// the view alone: the inverse view and the view-projection stay the other camera's. Null changes nothing.
  void CopyViewFrom(const vCamera* other, bool applyViewOffset);
  /// Makes the matrix that leads from the reference camera's screen to this one's. Null changes nothing.
  void ComputeScreenSpaceOffsetMatrix(const vCamera* reference);

  void ComputeFrustumPointsInWorldSpace(Corners& points) const;
  /// The corners of one depth slice of the frustum, which is taken as centred and as ending at `maxDistance` at the
  /// latest. An orthographic frustum is always cut uniformly. Returns the slice's far distance.
  float ComputeFrustumSplitPointsInWorldSpace(Corners& points, uint32_t splitIndex, uint32_t splitCount,
                                              ESplitMethod method, float blend, const SplitDistances& distances,
                                              float maxDistance) const;

 protected:
  vCamera();
  ~vCamera() override;

 private:
  void _SetProjectionType(const Matrix& projection);
  bool _IsOrthographic() const { return m_projectionType == EProjectionType::Orthographic; }

  Matrix m_screenSpaceOffset;
  Matrix m_viewOffset = Matrix::kIdentity;
  Matrix m_inverseView = Matrix::kIdentity;
  Matrix m_view = Matrix::kIdentity;
  Matrix m_projection = Matrix::kIdentity;
  Matrix m_unjitteredProjection = Matrix::kIdentity;
  Matrix m_viewProjection = Matrix::kIdentity;
  ZUN::vVec2f m_sag;
  const vCameraBuildData* m_buildData = nullptr;
  uint32_t m_fatherIndex = kNoIndex;
  uint32_t m_cullingIndex = kNoIndex;
  uint32_t m_leftReplaceIndex = kNoIndex;
  uint32_t m_rightReplaceIndex = kNoIndex;
  ZUN::vTFrustum<double> m_cullingFrustum;
  EProjectionType m_projectionType = EProjectionType::Unknown;
  E3DStereoType m_stereoType = E3DStereoType::Mono;
  uint8_t m_swapchainId = 0;
};

/// The near and far distance of slice `splitIndex` of `splitCount`. `blend` is the weight of the logarithmic split in
/// the blended method; `distances` is for the explicit one.
VRENDER_API void ComputeSplitDistances(uint32_t splitIndex, uint32_t splitCount, vCamera::ESplitMethod method,
                                       double near, double far, float blend, const vCamera::SplitDistances& distances,
                                       double* splitNear, double* splitFar);
