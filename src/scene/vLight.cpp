/*
 * Builds lights of several kinds and counts how many lights hold each profile. The builders differ
 * in which fields of Source they name; they meet in _Build, which stores the record, swaps the
 * profile and notes the shadow settings. Profile ids come from one registry shared by the whole
 * process, so a light that takes an id must give it back, which a rebuild and the destructor both
 * do through UpdateProfileID.
 */
#include "scene/vLight.h"

#include <algorithm>

#include "kernel/vHash.h"
#include "kernel/vImmortal.h"

using ZUN::vVec3d;

namespace {

/// Gives each profile in use the lowest id that is free.
class ProfileRegistry {
 public:
  struct Record {
    const void* profile = nullptr;  // null while the record is free
    uint32_t users = 0;
    int revision = 0;
  };

  // Returns null for a profile without users. Acquire may append to m_records, so do not keep the
  // pointer across it.
  Record* Find(const void* profile) {
    const uint32_t* index = m_indices.Find(profile);
    return index ? &m_records[*index] : nullptr;
  }

  // Ids are positions in m_records: with A, B and C at 0, 1 and 2, releasing the last user of B
  // frees 1, and the next new profile gets 1 rather than 3. The profile must not be null, as null
  // marks a free record.
  int Acquire(const void* profile) {
    Record* record = Find(profile);
    if (!record) record = _Add(profile);
    if (!record) return vLight::kNoProfile;
    ++record->users;
    return static_cast<int>(record - m_records.Data());
  }

  void Release(int id) {
    if (id == vLight::kNoProfile || --m_records[id].users > 0) return;
    // The index entry goes first, because its key is read from the record that the next line
    // clears. Clearing also sets the revision back to 0.
    m_indices.Remove(m_records[id].profile);
    m_records[id] = {};
  }

 private:
  struct AddressHash {
    uint32_t operator()(const void* address) const {
      return ZUN::vHashFunction<const uint32_t*>()(static_cast<const uint32_t*>(address));
    }
  };

  Record* _Add(const void* profile) {
    Record* record = std::ranges::find(m_records, nullptr, &Record::profile);
    if (record == m_records.End()) record = m_records.Emplace();
    if (!record || !m_indices.Insert(profile, static_cast<uint32_t>(record - m_records.Data())).entry) return nullptr;
    // Set last: if the index could not take the entry, the record still has a null profile and
    // counts as free.
    record->profile = profile;
    return record;
  }

  ZUN::vHash<const void*, uint32_t, AddressHash> m_indices;
  vArray<Record> m_records;
};

/// Outlives the lights that a host keeps in static objects.
ProfileRegistry& GetProfiles() {
  static ZUN::vImmortal<ProfileRegistry> s_profiles;
  return *s_profiles;
}

}  // namespace

vLight::~vLight() { UpdateProfileID(*this, nullptr); }

void vLight::PointLight(vLight& light, const Vec3& position, const Vec3& color, float power, bool attenuated,
                        EShadowType shadowType, EShadowUpdateFrequency frequency) {
  light._Build(
      {.type = EType::Point, .position = vVec3d(position), .color = color, .power = power, .isAttenuated = attenuated},
      shadowType, frequency);
}

void vLight::DirectionalLight(vLight& light, const Vec3& direction, const Vec3& color, float power,
                              EShadowType shadowType, EShadowUpdateFrequency frequency, float radius) {
  light._Build(
      {.type = EType::Directional, .direction = direction, .color = color, .power = power, .isAttenuated = false},
      shadowType, frequency);
  // The radius is not part of Source, so it is stored after _Build, which leaves it alone.
  light.m_directionalRadius = radius;
}

// The outer angle is half of the cone, in radians: vShadowCamera doubles it to get a field of
// view.
void vLight::SpotLight(vLight& light, const Vec3& position, const Vec3& direction, const Vec3& color, float power,
                       float innerAngle, float outerAngle, bool attenuated, EShadowType shadowType,
                       EShadowUpdateFrequency frequency) {
  light._Build({.type = EType::Spot,
                .position = vVec3d(position),
                .direction = direction,
                .color = color,
                .power = power,
                .spotInnerAngle = innerAngle,
                .spotOuterAngle = outerAngle,
                .isAttenuated = attenuated},
               shadowType, frequency);
}

void vLight::ProfileLight(vLight& light, const Vec3& position, const Vec3& direction, const Vec3& sideDirection,
                          const void* profile, const Vec3& color, float power, EShadowType shadowType,
                          EShadowUpdateFrequency frequency) {
  light._Build({.type = EType::Profile,
                .position = vVec3d(position),
                .direction = direction,
                .sideDirection = sideDirection,
                .color = color,
                .power = power},
               shadowType, frequency, profile);
}

void vLight::SphereLight(vLight& light, const Vec3& position, float radius, const Vec3& color, float power,
                         EShadowType shadowType, EShadowUpdateFrequency frequency) {
  light._Build({.type = EType::Area,
                .areaType = EAreaType::Sphere,
                .position = vVec3d(position),
                .areaSize = {radius, 0},
                .color = color,
                .power = power},
               shadowType, frequency);
}

void vLight::TubeLight(vLight& light, const Vec3& position, const Vec3& sideDirection, float length, float radius,
                       const Vec3& color, float power, EShadowType shadowType, EShadowUpdateFrequency frequency) {
  light._Build({.type = EType::Area,
                .areaType = EAreaType::Tube,
                .position = vVec3d(position),
                .sideDirection = sideDirection,
                .areaSize = {radius, length},
                .color = color,
                .power = power},
               shadowType, frequency);
}

void vLight::DiskLight(vLight& light, const Vec3& position, const Vec3& direction, float radius, const Vec3& color,
                       float power, EShadowType shadowType, EShadowUpdateFrequency frequency) {
  light._Build({.type = EType::Area,
                .areaType = EAreaType::Disk,
                .position = vVec3d(position),
                .direction = direction,
                .areaSize = {radius, 0},
                .color = color,
                .power = power},
               shadowType, frequency);
}

void vLight::RectangleLight(vLight& light, const Vec3& position, const Vec3& direction, const Vec3& sideDirection,
                            const ZUN::vVec2f& size, const Vec3& color, float power, EShadowType shadowType,
                            EShadowUpdateFrequency frequency) {
  light._Build({.type = EType::Area,
                .areaType = EAreaType::Rectangle,
                .position = vVec3d(position),
                .direction = direction,
                .sideDirection = sideDirection,
                .areaSize = size,
                .color = color,
                .power = power},
               shadowType, frequency);
}

// Replaces the whole of Source, so fields that a builder leaves out return to their defaults, even
// on a light that was of another type before. A null profile gives back the one held until now.
void vLight::_Build(const Source& source, EShadowType shadowType, EShadowUpdateFrequency frequency,
                    const void* profile) {
  m_source = source;
  UpdateProfileID(*this, profile);
  PrepareShadow(*this, shadowType, frequency);
}

// The new id is taken first, so that rebuilding a light with the same profile keeps the profile's revision.
void vLight::UpdateProfileID(vLight& light, const void* profile) {
  const int id = profile ? GetProfiles().Acquire(profile) : kNoProfile;
  // With one user, the count goes 1, 2, 1 when the profile stays the same; releasing first would
  // reach 0 and clear the record.
  GetProfiles().Release(std::exchange(light.m_profileID, id));
}

void vLight::PrepareShadow(vLight& light, EShadowType shadowType, EShadowUpdateFrequency frequency) {
  light.m_shadowType = shadowType;
  light.m_shadowUpdateFrequency = frequency;
}

void vLight::SetPosition(const vVec3d& position) {
  m_source.position = position;
  SetDirty();
}

void vLight::SetDirection(const Vec3& direction) {
  m_source.direction = direction;
  SetDirty();
}

void vLight::SetSideDirection(const Vec3& direction) {
  m_source.sideDirection = direction;
  SetDirty();
}

// Raises the revision that GetProfileRevision reports, from 0 to 1 the first time. Returns false,
// with nothing recorded, for a profile that no light holds.
bool vLight::DeclareProfileRevision(const void* profile) {
  ProfileRegistry::Record* record = GetProfiles().Find(profile);
  if (record) ++record->revision;
  return record != nullptr;
}

// The result -1 tells a profile that no light holds from one that is held but has had no revision
// declared, which gives 0.
int vLight::GetProfileRevision(const void* profile) {
  const ProfileRegistry::Record* record = GetProfiles().Find(profile);
  return record ? record->revision : -1;
}

// vLightSystem calls this to keep the light in step with its own list; null with kNoOffset means
// that the light is in no system.
void vLight::ModifyLightSystemData(vLightSystem* system, uint32_t offset) {
  m_lightSystem = system;
  m_lightSystemOffset = offset;
}
