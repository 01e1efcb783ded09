#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "graphics/vRasterizerScheduler.h"
#include "kernel/vTMatrix44.h"

class vPassThroughUnsafeContext;

/// Lets a frame be drawn with head poses that are newer than its recording.
///
/// A root view is one view of the display; a subclass updates them all when the frame is committed. Each camera of the
/// request has a view for every swap chain and view of the context, which follows a root view: the one at that place if
/// the camera owns it, else the first that it owns, else what its parent follows. A camera that finds none stays as it
/// was pushed. Updaters then write the cameras' views into the constants blocks.
///
/// Made by vPassThroughFactory, and always owned by a shared pointer. Frame thread only.
class VRENDER_API vPassThroughContext : public vRasterizerScheduler::LoopCallback,
                                        public std::enable_shared_from_this<vPassThroughContext> {
 public:
  using Matrix = ZUN::vMatrix44d;

  enum EMatrixKind : uint32_t {
    kView,
    kViewInverse,
    kViewInverseTranspose,
    kProjection,
    kProjectionInverse,
    kUnjitteredProjection,
    kMatrixKindCount
  };
  using MatrixSet = std::array<Matrix, kMatrixKindCount>;
  static const MatrixSet kIdentitySet;

  enum class Kind : uint32_t {
    SingleView,  ///< Every block gets view 0.
    PerView,     ///< Each view of a block gets its own.
    Inactive,    ///< The ordinary semantics apply.
  };

  /// One view, as the frame was recorded with it and as it is to be drawn.
  struct VRENDER_API BaseToLatest {
    /// Makes `transition` lead from the base's view space and clip space to the latest's.
    void UpdateTransition();

    MatrixSet base = kIdentitySet;
    MatrixSet latest = kIdentitySet;
    MatrixSet transition = kIdentitySet;
  };

  /// For a camera that does not simply take over its root view, such as one that sees it in a mirror.
  class VRENDER_API CameraViewsUpdater {
   public:
    virtual ~CameraViewsUpdater() = default;
    /// Writes `view.latest`.
    virtual void Update(const BaseToLatest& root, BaseToLatest& view) = 0;
  };

  static constexpr uint32_t kNoIndex = 0xFFFFFFFF;

  vPassThroughContext(uint8_t swapchainCount, uint8_t viewCount);

  /// Updates the root views, whatever that returns, and has the cameras follow.
  void ApplyOnFirstRender() override;
  /// Writes the root views' latest and transition sets.
  virtual bool UpdateRootViews() = 0;
  /// Null unless it is one.
  virtual vPassThroughUnsafeContext* GetUnsafe() { return nullptr; }
  virtual Kind GetPassThroughKind() const = 0;
  /// Has the cameras' views derived again when they are next asked for.
  virtual void InvalidateCameras();

  uint8_t GetSwapchainCount() const { return m_swapchainCount; }
  uint8_t GetViewCount() const { return m_viewCount; }
  void SetRenderSize(ZUN::vTVec2<uint32_t> size) { m_renderSize = size; }
  ZUN::vTVec2<uint32_t> GetRenderSize() const { return m_renderSize; }

  /// Declares a root view, or gives a declared one another owner. The result is its number among the display's views:
  /// `view`, except that with at most two views each swap chain continues the count of the one before. Negative for a
  /// swap chain or view that the context does not have.
  int32_t PushRootView(uint32_t camera, uint32_t swapchain, uint32_t view);
  uint32_t GetRootViewsCount() const;
  /// Null when it has not been declared.
  BaseToLatest* GetRootViewMatrixData(uint32_t index);

  /// Appends a camera. `updater` may be null; a camera without a parent names itself.
  void PushCamera(std::unique_ptr<CameraViewsUpdater> updater, uint32_t parent);
  uint32_t GetCamerasCount() const { return static_cast<uint32_t>(m_cameras.size()); }
  /// Swap chain by swap chain. Valid until the next PushCamera; empty for an unknown camera.
  std::span<BaseToLatest> GetCameraViews(uint32_t camera);

  /// Brings one view of a camera up to date and gives its index for the next three; `kNoIndex` when there is none.
  uint32_t GetUpdatedMatrixDataIndex(uint32_t camera, uint32_t swapchain, uint32_t view);
  // The identity for an unknown index.
  const Matrix& GetBaseMatrix(uint32_t index, EMatrixKind kind) const { return _GetView(index).base[kind]; }
  const Matrix& GetLatestMatrix(uint32_t index, EMatrixKind kind) const { return _GetView(index).latest[kind]; }
  const Matrix& GetTransitionMatrix(uint32_t index, EMatrixKind kind) const { return _GetView(index).transition[kind]; }
  /// Of a root view, as the frame before was drawn; in its first frame, as that one is.
  const Matrix& GetPreviousLatestMatrix(uint32_t rootView, EMatrixKind kind) const;

 private:
  struct RootView {
    uint32_t camera = kNoIndex;  // its owner; none while it is not declared
    BaseToLatest matrices;
    MatrixSet previous = kIdentitySet;
    std::optional<MatrixSet> lastDrawn;  // kept apart, as `latest` may be seeded anew before the next commit
  };

  struct Camera {
    std::unique_ptr<CameraViewsUpdater> updater;
    uint32_t parent = 0;
  };

  uint32_t _GetViewsPerCamera() const { return m_swapchainCount * m_viewCount; }
  uint32_t _GetRootIndex(uint32_t swapchain, uint32_t view) const;
  const RootView* _FindRoot(uint32_t camera, uint32_t rootIndex) const;
  const BaseToLatest& _GetView(uint32_t index) const;

  uint8_t m_swapchainCount;
  uint8_t m_viewCount;
  ZUN::vTVec2<uint32_t> m_renderSize;
  std::vector<RootView> m_roots;
  std::vector<Camera> m_cameras;
  std::vector<BaseToLatest> m_views;  // camera by camera
  std::vector<bool> m_isStale;        // for each of them
};
