#pragma once

#include <cstdint>

#include "core/vRenderResource.h"
#include "kernel/vHandle.h"
#include "kernel/vTVec.h"

class vLightSystem;
struct vTexture;

/// A light source, in world space. One of the builders gives it its kind, and may give it another later. The engine
/// hands lights to passes by kind; what a light's numbers mean in a picture is up to the host's semantics and shaders.
///
/// The host owns its lights, and takes one out of its light system before destroying it. One thread, between frames.
class VRENDER_API vLight : public vRenderResource {
 public:
  using Vec3 = ZUN::vVec3f;

  enum class EType : uint32_t { Point, Directional, Spot, Profile, Area };
  enum class EAreaType : int32_t { None = -1, Sphere, Tube, Disk, Rectangle };
  enum class EShadowType : uint32_t { None, Map, Cascaded };
  /// For the host, which decides when a shadow map is drawn.
  enum class EShadowUpdateFrequency : uint32_t { EveryFrame, WhenDirty };

  static constexpr size_t kTypeCount = 5;
  static constexpr int kNoProfile = -1;
  /// The offset of a light that its light system has dropped.
  static constexpr uint32_t kNoOffset = 0xFFFFFFFF;

  vLight() = default;
  ~vLight() override;
  vLight(const vLight&) = delete;
  vLight& operator=(const vLight&) = delete;

  // The builders. They leave the channels, the dirty flag and the light system alone.

  static void PointLight(vLight& light, const Vec3& position, const Vec3& color, float power, bool attenuated,
                         EShadowType shadowType, EShadowUpdateFrequency frequency);
  /// `direction` is the way that the light travels.
  static void DirectionalLight(vLight& light, const Vec3& direction, const Vec3& color, float power,
                               EShadowType shadowType, EShadowUpdateFrequency frequency, float radius);
  /// The spot shines along minus `direction`. The angles are in radians from its axis.
  static void SpotLight(vLight& light, const Vec3& position, const Vec3& direction, const Vec3& color, float power,
                        float innerAngle, float outerAngle, bool attenuated, EShadowType shadowType,
                        EShadowUpdateFrequency frequency);
  /// `profile` is the host's, and only its address is used.
  static void ProfileLight(vLight& light, const Vec3& position, const Vec3& direction, const Vec3& sideDirection,
                           const void* profile, const Vec3& color, float power, EShadowType shadowType,
                           EShadowUpdateFrequency frequency);
  static void SphereLight(vLight& light, const Vec3& position, float radius, const Vec3& color, float power,
                          EShadowType shadowType, EShadowUpdateFrequency frequency);
  /// The area size becomes (radius, length).
  static void TubeLight(vLight& light, const Vec3& position, const Vec3& sideDirection, float length, float radius,
                        const Vec3& color, float power, EShadowType shadowType, EShadowUpdateFrequency frequency);
  static void DiskLight(vLight& light, const Vec3& position, const Vec3& direction, float radius, const Vec3& color,
                        float power, EShadowType shadowType, EShadowUpdateFrequency frequency);
  static void RectangleLight(vLight& light, const Vec3& position, const Vec3& direction, const Vec3& sideDirection,
                             const ZUN::vVec2f& size, const Vec3& color, float power, EShadowType shadowType,
                             EShadowUpdateFrequency frequency);

  EType GetLightType() const { return m_source.type; }
  EAreaType GetAreaType() const { return m_source.areaType; }
  const ZUN::vVec3d& GetPosition() const { return m_source.position; }
  const Vec3& GetDirection() const { return m_source.direction; }
  const Vec3& GetSideDirection() const { return m_source.sideDirection; }
  const Vec3& GetColor() const { return m_source.color; }
  float GetPower() const { return m_source.power; }
  bool IsAttenuated() const { return m_source.isAttenuated; }
  float GetSpotInnerAngle() const { return m_source.spotInnerAngle; }
  float GetSpotOuterAngle() const { return m_source.spotOuterAngle; }
  const ZUN::vVec2f& GetAreaSize() const { return m_source.areaSize; }
  float GetDirRadius() const { return m_directionalRadius; }
  EShadowType GetShadowType() const { return m_shadowType; }
  EShadowUpdateFrequency GetShadowUpdateFrequency() const { return m_shadowUpdateFrequency; }
  void GetPosition(ZUN::vVec3d& position) const { position = GetPosition(); }
  void GetDirection(Vec3& direction) const { direction = GetDirection(); }
  void GetSideDirection(Vec3& direction) const { direction = GetSideDirection(); }
  void GetColor(Vec3& color) const { color = GetColor(); }
  void GetAreaSize(ZUN::vVec2f& size) const { size = GetAreaSize(); }
  handletd<vTexture> GetIBLDiffuseMap() const { return m_iblDiffuseMap; }
  handletd<vTexture> GetIBLSpecularMap() const { return m_iblSpecularMap; }
  handletd<vTexture> GetIBLHighlightMap() const { return m_iblHighlightMap; }

  // These make the light dirty.
  void SetPosition(const ZUN::vVec3d& position);
  void SetDirection(const Vec3& direction);
  void SetSideDirection(const Vec3& direction);

  /// A new light is dirty; drawing a shadow map clears the flag of the lights that cast shadows.
  bool IsDirty() const { return m_isDirty; }
  void SetDirty() { m_isDirty = true; }
  void SetUndirty() { m_isDirty = false; }

  uint32_t GetLightedChannels() const { return m_lightedChannels; }
  void SetLightedChannels(uint32_t channels) { m_lightedChannels = channels; }

  /// A small number that all the lights of one profile share, or kNoProfile.
  int GetProfileID() const { return m_profileID; }
  /// Raises the revision of a profile whose data have changed. False when no light uses it.
  static bool DeclareProfileRevision(const void* profile);
  /// -1 when no light uses the profile.
  static int GetProfileRevision(const void* profile);

  // Written by the light system.
  const vLightSystem* GetLightSystem() const { return m_lightSystem; }
  uint32_t GetLightSystemOffset() const { return m_lightSystemOffset; }
  void SetLightSystemOffset(uint32_t offset) { m_lightSystemOffset = offset; }
  void ModifyLightSystemData(vLightSystem* system, uint32_t offset);

 private:
  /// What every builder writes anew.
  struct Source {
    EType type = EType::Point;
    EAreaType areaType = EAreaType::None;
    ZUN::vVec3d position;
    Vec3 direction;
    Vec3 sideDirection;
    ZUN::vVec2f areaSize;
    Vec3 color;
    float power = 0;
    float spotInnerAngle = 0;
    float spotOuterAngle = 0;
    bool isAttenuated = true;
  };

  void _Build(const Source& source, EShadowType shadowType, EShadowUpdateFrequency frequency,
              const void* profile = nullptr);
  static void UpdateProfileID(vLight& light, const void* profile);
  static void PrepareShadow(vLight& light, EShadowType shadowType, EShadowUpdateFrequency frequency);

  vLightSystem* m_lightSystem = nullptr;
  uint32_t m_lightSystemOffset = 0;
  Source m_source;
  uint32_t m_lightedChannels = 0xFFFFFFFF;
  EShadowType m_shadowType = EShadowType::None;
  EShadowUpdateFrequency m_shadowUpdateFrequency = EShadowUpdateFrequency::EveryFrame;
  handletd<vTexture> m_iblDiffuseMap;
  handletd<vTexture> m_iblSpecularMap;
  handletd<vTexture> m_iblHighlightMap;
  int m_profileID = kNoProfile;
  float m_directionalRadius = 0;
  bool m_isDirty = true;
};
