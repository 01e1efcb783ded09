#pragma once

#include <cstdint>

#include "kernel/vTSphere.h"
#include "scene/vCamera.h"

class vLight;
struct vRenderingOptions;

/// Makes the cameras from which shadow maps are drawn. The host calls it for each light, cascade or cube face, and puts
/// the cameras into its request for the shadow-map passes. It keeps no state.
class VRENDER_API vShadowCamera {
 public:
  struct ShadowParameters {
    ZUN::vVec3f sceneCenter;    ///< of a sphere around everything that casts or takes shadows
    float sceneRadius = 0;      ///< 0: there is nothing to shadow
    uint32_t cascadeCount = 1;  ///< of a directional light with cascaded shadows; at most 8
    uint32_t cascadeIndex = 0;
    uint32_t resolution = 0;  ///< the shadow map's width in texels, to which stabilised cascades snap
    uint32_t faceIndex = 0;   ///< of a point light's cube: +x, -x, +y, -y, +z, -z
  };

  struct ShadowCameraInfo {
    ZUN::vRefPtr<vCamera> camera;
    double nearDistance = 0;
    double farDistance = 0;
  };

  vShadowCamera() = delete;

  /// Sets the matrices and the culling frustum of `shadowCamera`, or of a new camera if that is null. A directional
  /// light also writes its extents and its cascade's far distance into `options`.
  ///
  /// The camera stays as it is, with distances of 0, for an empty or flat scene and for a cascade or face out of range;
  /// and with the largest float as far distance for a light that is not a point, directional or spot light.
  static ShadowCameraInfo ComputeCamera(const vLight& light, const vCamera& viewingCamera, vRenderingOptions& options,
                                        const ShadowParameters& parameters, vCamera* shadowCamera);

 private:
  struct ComputeSceneData;
  struct Projection;
  using Matrix = ZUN::vMatrix44d;
  using Sphere = ZUN::vTSphere<double>;

  /// The sphere that the shadow camera is built around.
  static Sphere _ComputeSceneSize(const ComputeSceneData& data);
  static Sphere _ComputeSplit(const ComputeSceneData& data);

  static Matrix _ComputeViewMatrixDirectional(const vLight& light, const Sphere& scene);
  static Matrix _ComputeViewMatrixSpot(const vLight& light);
  static Matrix _ComputeViewMatrixPoint(const vLight& light, uint32_t face);

  static Projection _ComputeProjMatrixDirectional(const ComputeSceneData& data, const Sphere& scene,
                                                  const Matrix& view);
  static Projection _ComputeProjMatrixSpot(const vLight& light, const Sphere& scene);
  static Projection _ComputeProjMatrixPoint(const vLight& light, const Sphere& scene);
};
