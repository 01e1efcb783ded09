/*
 * Models a planetary gearbox out of solids of revolution, and can raise it onto a round case with
 * decks of small gears. A Profile of radius and height, fixed or computed for each angle, goes
 * through Revolve into a mesh, MakePart gives it a material, and Stage::Place sets it in the
 * scene. BuildAssembly lays the floor and the gearbox. AddGearbox lifts what already stands on the
 * stage, the floor excepted, and builds the case beneath, so it has to come after the parts that
 * it lifts.
 */
#include <algorithm>
#include <numbers>

#include "demo/Stage.h"
#include "demo/Subjects.h"

namespace example {
namespace {

using ZUN::vMatrix44d;

constexpr float kTurn = 2 * std::numbers::pi_v<float>;
constexpr float kChamfer = 0.025f;
constexpr float kFloorRadius = 30;

// With tooth counts that the planet count divides, every planet meshes as the first does.
constexpr int kPlanets = 3, kSunTeeth = 18, kPlanetTeeth = 15, kRingTeeth = kSunTeeth + 2 * kPlanetTeeth;
constexpr float kModule = 0.1f;  // pitch diameter for each tooth
constexpr uint32_t kStepsPerTooth = 12;
// The two pitch radii together, 0.9 + 0.75 = 1.65; another 0.75 reaches the ring's 2.4. The
// planet's tooth count has to be odd: its side towards the sun, at half a turn, then has a gap for
// the sun's tooth at angle 0.
constexpr float kOrbit = kModule * (kSunTeeth + kPlanetTeeth) / 2;
constexpr float kBaseTop = 0.3f, kGearTop = 0.85f;

/// The radius of a gear's outline; there is a tooth at angle 0.
float ToothRadius(int teeth, float angle) {
  // The arcsine turns the cosine into a triangle wave up to about 1.57, and the clamp cuts it to
  // flat tips and roots. With 18 teeth the radius runs from 0.8 to 1.
  const float wave = std::asin(std::cos(angle * static_cast<float>(teeth)));
  return kModule * (static_cast<float>(teeth) / 2 + std::clamp(wave, -1.0f, 1.0f));
}

/// A closed rectangular section with its upper edges broken.
Profile Ring(float inner, float outer, float bottom, float top) {
  // The first four points are the outer side, which Gear keeps, and the last repeats the first to
  // close the section.
  return {{inner, bottom},         {outer, bottom},         {outer, top - kChamfer}, {outer - kChamfer, top},
          {inner + kChamfer, top}, {inner, top - kChamfer}, {inner, bottom}};
}

/// A round part, with two coarser levels of detail.
Part Turned(const char* material, const Profile& profile) {
  const float radius = std::ranges::max(profile, {}, &ZUN::vVec2f::x).x;
  std::vector<LevelOfDetail> levels;
  // Each level carries its error, the gap between a chord and its arc: at radius 1 about 0.0012
  // for 64 steps and 0.0048 for 32.
  for (uint32_t steps : {64, 32})
    levels.push_back({Revolve(steps, profile), radius * (1 - std::cos(kTurn / 2 / static_cast<float>(steps)))});
  return MakePart(material, Revolve(128, profile), levels);
}

/// A spur gear with a sunken web between its rim and its bore.
Part Gear(const char* material, int teeth, float bore) {
  const float rim = kModule * (static_cast<float>(teeth) / 2 - 2);
  return MakePart(material, Revolve(teeth * kStepsPerTooth, [&](float angle) {
                    Profile profile = Ring(bore, ToothRadius(teeth, angle), kBaseTop, kGearTop);
                    // Drops the inner side, to replace it with the step down to the web. The bore
                    // must stay below rim - 0.06, or the outline would fold back.
                    profile.resize(4);
                    const float web = kGearTop - 0.12f;
                    profile.insert(profile.end(), {{rim, kGearTop}, {rim - 0.06f, web}, {bore, web}, {bore, kBaseTop}});
                    return profile;
                  }));
}

Part HexHead(float radius, float height) {
  return MakePart("Steel", Revolve(48, [=](float angle) -> Profile {
                    // The remainder is the angle from the middle of the nearest flat, at most 30
                    // degrees, so the outline goes from `radius` there to about 1.155 times it at
                    // a corner.
                    const float flank = radius / std::cos(std::remainder(angle, kTurn / 6));
                    return {{0, 0},
                            {flank, 0},
                            {flank, height - (flank - radius) * 0.6f - 0.005f},
                            {radius * 0.95f, height},
                            {0, height}};
                  }));
}

/// Places `count` copies on a circle around the origin of `frame`.
void PlaceAround(Stage& stage, const Part& part, int count, double radius, double height,
                 const vMatrix44d& frame = vMatrix44d::kIdentity) {
  for (int i = 0; i < count; ++i) {
    const vMatrix44d turn = vMatrix44d::Rotation(ZUN::vVec3d::kAxisY, kTurn * i / count);
    // Moved out first and turned after, so each copy also faces outwards as the first does, which
    // the planets need to mesh.
    stage.Place(part, vMatrix44d::Translation({radius, height, 0}).Then(turn).Then(frame));
  }
}

void BuildHousing(Stage& stage) {
  constexpr int kBolts = 12;
  constexpr float kBoltCircle = 2.82f;
  stage.Place(Turned(
      "Iron", {{0, 0}, {3.45f, 0}, {3.45f, 0.12f}, {3.4f, 0.17f}, {3.25f, 0.17f}, {3.15f, kBaseTop}, {0, kBaseTop}}));
  // The teeth point inwards: where ToothRadius is largest the ring has a gap, as at angle 0, where
  // the planet has a tooth. The 0.015 is clearance.
  stage.Place(MakePart("Paint", Revolve(kRingTeeth * kStepsPerTooth, [](float angle) {
                         return Ring(ToothRadius(kRingTeeth, angle) + 0.015f, 3.1f, kBaseTop, kGearTop);
                       })));
  PlaceAround(stage, Turned("Steel", Ring(0.05f, 0.19f, 0, 0.035f)), kBolts, kBoltCircle, kGearTop);
  PlaceAround(stage, HexHead(0.125f, 0.12f), kBolts, kBoltCircle, kGearTop + 0.035f);
}

void BuildPlanets(Stage& stage) {
  constexpr float kBall = 0.065f;
  Profile ball;
  for (int step = 0; step <= 8; ++step) {
    const float angle = kTurn * static_cast<float>(step) / 16;
    ball.push_back({kBall * std::sin(angle), -kBall * std::cos(angle)});
  }
  const Part bearingBall = MakePart("Steel", Revolve(16, ball));

  PlaceAround(stage, Gear("Brass", kPlanetTeeth, 0.41f), kPlanets, kOrbit, 0);
  PlaceAround(stage, Turned("Steel", Ring(0.33f, 0.41f, kBaseTop, kGearTop)), kPlanets, kOrbit, 0);
  PlaceAround(stage, Turned("Rubber", Ring(0.2f, 0.33f, kBaseTop, kGearTop - 0.1f)), kPlanets, kOrbit, 0);
  PlaceAround(stage, Turned("Steel", Ring(0.03f, 0.2f, kBaseTop, kGearTop + 0.04f)), kPlanets, kOrbit, 0);
  PlaceAround(stage, HexHead(0.11f, 0.11f), kPlanets, kOrbit, kGearTop + 0.04f);
  for (int i = 0; i < kPlanets; ++i) {
    const vMatrix44d planet =
        vMatrix44d::Translation({kOrbit, 0, 0}).Then(vMatrix44d::Rotation(ZUN::vVec3d::kAxisY, kTurn * i / kPlanets));
    // On the middle of the rubber ring, (0.2 + 0.33) / 2, and centred 0.05 above its top, so that
    // balls of radius 0.065 sink in by 0.015.
    PlaceAround(stage, bearingBall, 11, 0.265, kGearTop - 0.05, planet);
  }
}

void BuildDrive(Stage& stage) {
  stage.Place(Gear("Steel", kSunTeeth, 0.45f));
  stage.Place(Turned(
      "Steel",
      {{0, kBaseTop}, {0.45f, kBaseTop}, {0.45f, 1.0f}, {0.4f, 1.05f}, {0.27f, 1.05f}, {0.27f, 1.75f}, {0, 1.75f}}));
  stage.Place(Turned("Anodized", Ring(0.27f, 0.52f, 1.2f, 1.45f)));
  stage.Place(MakePart("Steel", Revolve(12 * kStepsPerTooth, [](float angle) {
                         const float spline = 0.23f + 0.025f * std::clamp(3 * std::cos(12 * angle), -1.0f, 1.0f);
                         return Ring(0.08f, spline, 1.75f, 2.3f);
                       })));
}

constexpr int kDecks = 6;
constexpr float kDeckPitch = 0.45f, kDeckSetBack = 0.25f, kPlinth = 0.25f, kCaseHeight = kPlinth + kDecks * kDeckPitch;
constexpr float kCaseInside = 3.2f, kCaseOutside = 3.35f;

void BuildCase(Stage& stage) {
  constexpr float kWindowAngle = -0.17f * kTurn, kWindowWidth = 0.19f * kTurn;
  stage.Place(Turned("Iron", Ring(0.1f, 3.8f, 0, kPlinth)));
  PlaceAround(stage, HexHead(0.11f, 0.11f), 24, 3.58, kPlinth);
  stage.Place(MakePart("Paint", Revolve(360, [](float angle) {
                         // The remainder brings the difference to within half a turn, so an angle
                         // of 0.83 turns matches the window's -0.17.
                         const bool isOpen = std::abs(std::remainder(angle - kWindowAngle, kTurn)) < kWindowWidth / 2;
                         return Ring(kCaseInside, kCaseOutside, kPlinth, isOpen ? kPlinth + 0.1f : kCaseHeight);
                       })));
}

/// Each deck has a square grid of gears, in which every one meshes with its four neighbours.
void BuildDecks(Stage& stage) {
  constexpr int kTeeth = 16, kReach = 8;
  // The pitch is the scaled pitch diameter, 0.384, so the pitch circles of neighbours touch.
  constexpr double kScale = 0.24, kPitch = kScale * kModule * kTeeth, kThickness = 0.05;
  const Part gears[] = {Gear("Brass", kTeeth, 0.2f), Gear("Steel", kTeeth, 0.2f)};
  const Part nut = MakePart("Anodized", Revolve(24, Ring(0.1f, 0.3f, kBaseTop, kGearTop + 0.15f)));
  for (int deck = 0; deck < kDecks; ++deck) {
    const double height = kPlinth + deck * kDeckPitch;
    const float radius = kCaseInside - kDeckSetBack * static_cast<float>(deck);
    stage.Place(Turned("Iron", Ring(0.01f, radius, 0, kThickness)), vMatrix44d::Translation({0, height, 0}));
    for (int row = -kReach; row <= kReach; ++row) {
      for (int column = -kReach; column <= kReach; ++column) {
        // Leaves out a gear whose centre is too near the deck's edge. On the largest deck centres
        // may reach 2.99, under 8 x 0.384 = 3.07, so kReach suffices.
        if (std::hypot(row, column) * kPitch > radius - 0.55 * kPitch) continue;
        // Neighbours differ in parity, also for negative sums. The odd ones turn by half a tooth,
        // 11.25 degrees, to put gaps where the even ones have teeth; 4 must divide the tooth count
        // for this to fit on all four sides.
        const int parity = (row + column) & 1;
        const vMatrix44d place =
            vMatrix44d::Rotation(ZUN::vVec3d::kAxisY, parity * kTurn / kTeeth / 2)
                .Then(vMatrix44d::Scaling({kScale, kScale, kScale}))
                .Then(vMatrix44d::Translation({column * kPitch, height + kThickness, row * kPitch}));
        stage.Place(gears[parity], place);
        stage.Place(nut, place);
      }
    }
  }
}

}  // namespace

void AddGearbox(Stage& stage) {
  for (const vNode3D::Ptr& node : stage.nodes) {
    if (node->GetFilters()[static_cast<size_t>(Filter::Floor)]) continue;
    // Adds to the pose that the node has, so a second call would lift everything again.
    node->SetWorldTransform(
        vRenderMatrix::Get(node->GetWorldMatrix()).Then(vMatrix44d::Translation({0, kCaseHeight, 0})));
  }
  BuildCase(stage);
  BuildDecks(stage);
  stage.Frame({{0, 1.85f, 0}, 4.0f}, {-0.35, -0.3, -0.8}, kFloorRadius);
}

void BuildAssembly(Stage& stage) {
  stage.Place(MakePart("Floor", Revolve(32, {{kFloorRadius, 0}, {0, 0}}), {}, Filter::Floor));
  BuildHousing(stage);
  BuildPlanets(stage);
  BuildDrive(stage);
  stage.Frame({{0, -0.1f, 0}, 3.2f}, {-0.35, -0.72, -0.8}, kFloorRadius);
}

}  // namespace example
