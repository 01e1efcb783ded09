/*
 * Tests how lights share profile records, how a light system keeps its lights by kind, and how a
 * scene runs its culling systems. The first two tests change lights directly and read the
 * resulting IDs, revisions and lists. The scene test has its systems append letters to one shared
 * string, so a frame's string is the order of their calls.
 */
#include <gmock/gmock.h>

#include "frame/vCullingSystem.h"
#include "frame/vPushContext.h"
#include "scene/vLight.h"
#include "scene/vLightSystem.h"
#include "scene/vScene.h"

namespace {

using testing::ElementsAre;
using Schedule = vCullingSystem::SchedulingOption;

void UseProfile(vLight& light, const void* profile) { vLight::ProfileLight(light, {}, {}, {}, profile, {}, 1, {}, {}); }

TEST(Light, SharesAProfileRecordUntilItsLastUserGoes) {
  const int first = 0, second = 0, third = 0;
  vLight a, b;
  UseProfile(a, &first);
  UseProfile(b, &second);
  EXPECT_TRUE(vLight::DeclareProfileRevision(&first));
  UseProfile(a, &first);
  {
    vLight c;
    UseProfile(c, &first);
    EXPECT_EQ(c.GetProfileID(), a.GetProfileID());
    // Becoming a tube light gives up the profile, but `c` still holds the record, so its revision
    // stays 1. The record goes with `c` at the end of the block.
    vLight::TubeLight(a, {}, {}, 2, 0.25f, {}, 1, {}, {});
    EXPECT_EQ(a.GetProfileID(), vLight::kNoProfile);
    EXPECT_EQ(a.GetAreaSize(), ZUN::vVec2f(0.25f, 2));
    EXPECT_EQ(vLight::GetProfileRevision(&first), 1);
  }
  EXPECT_EQ(vLight::GetProfileRevision(&first), -1);
  UseProfile(a, &third);
  // The ID that the first profile freed is given out again.
  EXPECT_EQ(a.GetProfileID(), 0);
  EXPECT_EQ(vLight::GetProfileRevision(&third), 0);
}

TEST(LightSystem, HandsOutLightsByKindAndFillsGapsFromTheEnd) {
  vLight a, b, c, sun;
  for (vLight* light : {&a, &b, &c}) vLight::PointLight(*light, {}, {}, 1, true, {}, {});
  vLight::DirectionalLight(sun, {}, {}, 1, {}, {}, 0);
  vLightSystem system;
  for (vLight* light : {&a, &b, &sun, &c}) system.AddLight(light);
  system.RemoveLight(&a);
  // A second removal must change nothing. The first moved `c`, the last point light, into the gap
  // at offset 0.
  system.RemoveLight(&a);

  vLightCullingPass pass;
  system.Cull(&pass);
  EXPECT_THAT(pass.GetLights(vLight::EType::Point), ElementsAre(&c, &b));
  EXPECT_THAT(pass.GetLights(vLight::EType::Directional), ElementsAre(&sun));
  EXPECT_EQ(c.GetLightSystemOffset(), 0);
  system.Clear();
  EXPECT_EQ(b.GetLightSystem(), nullptr);
}

/// Writes its letter when it culls, and the capital when it prepares.
struct NamedSystem : vCullingSystem {
  NamedSystem(char name, Schedule schedule, std::string& calls) : name(name), calls(calls) { SetSchedulingOption(schedule); }

  void Clear() override {}
  void Cull(vPushContext& context) const override {
    calls += name;
    context.aborted |= aborts;
  }
  void Prepare(vPushContext&) override { calls += static_cast<char>(std::toupper(name)); }

  char name;
  std::string& calls;
  bool aborts = false;
};

TEST(Scene, RunsItsSystemsByScheduleUntilOneAborts) {
  std::string calls;
  const ZUN::vRefPtr<vScene> scene = vScene::CreateInstance();
  const auto add = [&](char name, Schedule schedule) {
    auto system = ZUN::MakeSmartPtr<NamedSystem>(name, schedule, calls);
    scene->AddCullingSystem(system.Get());
    return system;
  };
  const auto runFrame = [&] {
    vPushContext context;
    scene->Cull(context);
    scene->Prepare(context);
    return std::exchange(calls, "");
  };
  const auto x = add('x', Schedule::Last), y = add('y', Schedule::Last), z = add('z', Schedule::Last);
  const auto first = add('f', Schedule::First), middle = add('m', Schedule::Middle);
  add('n', Schedule{3});

  x->aborts = true;
  // An abort takes effect between schedules: `y` and `z` still cull after `x`. Preparing ignores
  // it, and `n` runs in neither phase.
  EXPECT_EQ(runFrame(), "fmxyzFMXYZ");
  scene->RemoveCullingSystem(x.Get());
  // Removing `x` moves the last system, `z`, into its place.
  EXPECT_EQ(runFrame(), "fmzyFMZY");
  first->aborts = true;
  EXPECT_EQ(runFrame(), "fFMZY");
}

}  // namespace
