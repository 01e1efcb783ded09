/*
 * Turns a stream of curve entries into clipping records. Entries are taken off the front one at a
 * time; the points of each are cut into pieces that run by turns along and against one main
 * direction, then moved by the entry's matrix and appended as a three-vector head followed by the
 * pieces. The first vector of the stream is copied through, and its y, the entry count on input,
 * becomes the piece count once all pieces are known.
 */
#include "frame/vFilterService.h"

#include <cfloat>
#include <optional>
#include <span>

#include "core/vMatrixFunctions.h"

using ZUN::vMatrix44d;
using ZUN::vVec3f;
using ZUN::vVec4d;
using ZUN::vVec4f;

namespace {

constexpr uint32_t kProjectionsPerVector = 4;

/// The whole part of a number from 0 to `limit`; nothing for any other, NaN included.
std::optional<uint32_t> ToIndex(float value, uint32_t limit) {
  // Held as a double, since UINT32_MAX as a float rounds up to 2^32 and would let through a value
  // that the cast cannot hold. -0.5 truncates to -0 and gives 0.
  const double whole = std::trunc(value);
  return whole >= 0 && whole <= limit ? std::optional(static_cast<uint32_t>(whole)) : std::nullopt;
}

// In the stream this is one vector with the id in x and the point count in y, one with the normal,
// then the points.
struct InputEntry {
  uint32_t id;
  vVec3f normal;
  vFilterService::Curve points;
};

/// Takes the next entry off the front of `input`.
std::optional<InputEntry> TakeEntry(std::span<const vVec4f>& input) {
  constexpr uint32_t kHeaderSize = 2;
  if (input.size() < kHeaderSize) return std::nullopt;
  const std::optional<uint32_t> id = ToIndex(input[0].x, UINT32_MAX);
  // A finite negative count reads as 0, so the entry is just its two leading vectors. NaN,
  // infinity or a count beyond what is left gives nothing, because the start of the next entry is
  // then unknown.
  const float claimedCount = input[0].y;
  const std::optional<uint32_t> count =
      claimedCount < 0 && std::isfinite(claimedCount) ? 0 : ToIndex(claimedCount, input.size() - kHeaderSize);
  if (!id || !count) return std::nullopt;

  InputEntry entry = {*id, input[1].XYZ()};
  for (const vVec4f& point : input.subspan(kHeaderSize, *count)) entry.points.push_back(point.XYZ());
  input = input.subspan(kHeaderSize + *count);
  return entry;
}

vVec4d TransformPoint(const vMatrix44d& matrix, const vVec3f& point) { return matrix.Transform({ZUN::vVec3d(point), 1}); }

vVec4d Normalized(const vVec4d& vector) {
  // A vector too short to divide by its length comes back unchanged.
  const double squaredLength = vector.Dot(vector);
  return squaredLength > ZUN::vTConstants<double>::kZeroTolerance ? vector * (1 / std::sqrt(squaredLength)) : vector;
}

/// What the pieces of one entry share, in the records' space.
struct EntryFrame {
  vVec4d origin;
  vVec4d direction;
  ZUN::vVec3d normal;
};

// Writes one vector with the segment count, the index of the first plane and the projections of
// both end points, then the projections of the segments' ends, four to a vector, then one plane
// per segment. Needs at least two points, which ComputeCurvesForCurveClipping ensures.
void AppendPiece(const std::vector<vVec4d>& points, const EntryFrame& frame, uint32_t baseOffset,
                 vFilterService::Stream& output) {
  const auto project = [&](const vVec4d& point) { return frame.direction.Dot(point - frame.origin); };
  const size_t segments = points.size() - 1;
  std::vector<vVec4d> projections((segments + kProjectionsPerVector - 1) / kProjectionsPerVector);
  for (size_t i = 0; i < segments; ++i)
    projections[i / kProjectionsPerVector][i % kProjectionsPerVector] = project(points[i + 1]);

  // Taken before the appends below move Count(). With baseOffset 0, 10 vectors in the output and 5
  // segments, the piece starts at 10, its 2 projection vectors follow, and the planes start at 10
  // + 1 + 2 = 13.
  const size_t firstPlane = size_t{baseOffset} + output.Count() + 1 + projections.size();
  output.Append(vVec4f(vVec4d(segments, firstPlane, project(points.front()), project(points.back()))));
  for (const vVec4d& four : projections) output.Append(vVec4f(four));
  for (size_t i = 0; i < segments; ++i) {
    // The plane holds the segment and the normal, and is positive to the left of the travel. For
    // normal (0, 0, 1) and a segment from (0, 2, 0) to (1, 2, 0) it is (0, 1, 0, -2).
    const ZUN::vVec3d side = frame.normal.Cross((points[i + 1] - points[i]).XYZ().Normalized());
    output.Append(vVec4f(vVec4d(side, -side.Dot(points[i].XYZ()))));
  }
}

}  // namespace

void vFilterService::TransformCurveClippingData(const Stream& input, const std::map<uint32_t, vMatrix44d>& matrices,
                                                const vMatrix44d& base, Stream& output) {
  const uint32_t entryCount = input.IsEmpty() ? 0 : ToIndex(input[0].y, UINT32_MAX).value_or(0);
  size_t pieceCount = 0;
  if (entryCount > 0 && output.Append(input[0])) {
    std::span<const vVec4f> rest = std::span(input).subspan(1);
    for (uint32_t i = 0; i < entryCount; ++i) {
      const std::optional<InputEntry> entry = TakeEntry(rest);
      // An unreadable entry ends the loop; the records of those before it stay.
      if (!entry) break;
      const auto own = matrices.find(entry->id);
      // An id without a matrix of its own uses the base alone.
      CurveClippingInfo info = {
          .id = entry->id, .normal = entry->normal, .matrix = own != matrices.end() ? own->second.Then(base) : base};
      info.direction = ComputeCurvesForCurveClipping(entry->points, info.curves);
      pieceCount += info.curves.size();
      UpdateCurveClippingBuffer(info, output, 0);
    }
  }
  if (!output.IsEmpty()) output[0].y = static_cast<float>(pieceCount);
}

// Each piece is the longest run from `start` that is monotonic; the first one's chord is the main direction.
vVec3f vFilterService::ComputeCurvesForCurveClipping(const Curve& points, std::vector<Curve>& curves) {
  vVec3f direction;
  if (points.size() < 2) return direction;
  const auto last = static_cast<uint32_t>(points.size() - 1);
  // Tries the farthest end first and shortens it until the run is valid. Points at x = 0, 2, 3, 1
  // give the pieces 0, 2, 3 and 3, 1, which share their junction.
  for (uint32_t start = 0, end = last; end != start;) {
    if (curves.empty()) direction = points[end] - points[start];
    if (direction == vVec3f::kAxis0 ||
        !_IsCurveValidForDirection(points, start, end, curves.size() % 2 == 0 ? direction : -direction)) {
      --end;
      continue;
    }
    // Longer runs were tried against their own chords. Against the chord now fixed the run may
    // still go on, and the next piece must not start with a segment that goes the same way.
    if (curves.empty()) end = _ExtendFirstCurve(points, end, direction);
    curves.emplace_back(points.begin() + start, points.begin() + end + 1);
    start = std::exchange(end, last);
  }
  return direction;
}

bool vFilterService::_IsCurveValidForDirection(const Curve& points, uint32_t first, uint32_t last,
                                               const vVec3f& direction) {
  // A run of one segment has no point in between and is valid in either direction, so shortening
  // ends there at the latest once the direction is fixed.
  const float limit = direction.Dot(points[last] - points[first]);
  float previous = 0;
  for (uint32_t i = first + 1; i < last; ++i) {
    const float reach = direction.Dot(points[i] - points[first]);
    if (reach < previous || reach > limit) return false;
    previous = reach;
  }
  return true;
}

uint32_t vFilterService::_ExtendFirstCurve(const Curve& points, uint32_t end, const vVec3f& direction) {
  const auto reach = [&](uint32_t i) { return direction.Dot(points[i] - points[0]); };
  while (end + 1 < points.size() && !(reach(end + 1) < reach(end))) ++end;
  return end;
}

// Tells whether the curve turns left at its farthest junction along the direction, and at its
// nearest one. The second is looked for only with an odd number of pieces, and stays false
// otherwise. On a tie the first junction found counts.
std::pair<bool, bool> vFilterService::_ComputeMaxAndMinOrientation(const CurveClippingInfo& info) {
  const std::vector<Curve>& curves = info.curves;
  std::pair orientations(false, false);
  float max = -FLT_MAX, min = FLT_MAX;
  for (size_t i = 0; i + 1 < curves.size(); ++i) {
    const vVec3f junction = curves[i].back();
    const vVec3f in = junction - curves[i].rbegin()[1], out = curves[i + 1][1] - junction;
    const auto turnsLeft = [&](const vVec3f& ifStraight) {
      // A curve that folds straight back has no turn of its own, so the main direction, or its
      // reverse, stands in for the way out.
      const float turn = info.normal.Dot(in.Cross(out));
      return (turn != 0 ? turn : info.normal.Dot(in.Cross(ifStraight))) >= 0;
    };
    const float reach = info.direction.Dot(junction - curves[0][0]);
    if (i % 2 == 0 && reach > max) {
      max = reach;
      orientations.first = turnsLeft(-info.direction);
    } else if (i % 2 == 1 && curves.size() % 2 == 1 && reach < min) {
      min = reach;
      orientations.second = turnsLeft(info.direction);
    }
  }
  return orientations;
}

void vFilterService::UpdateCurveClippingBuffer(const CurveClippingInfo& info, Stream& output, uint32_t baseOffset) {
  const size_t pieceCount = info.curves.size();
  if (pieceCount == 0) return;
  vMatrix44d inverse;
  // The normal goes through the inverse transpose, which keeps it perpendicular to the surface
  // under uneven scaling.
  ComputeInverseAffine(info.matrix, inverse);
  EntryFrame frame = {.origin = TransformPoint(info.matrix, info.curves[0][0]),
                      .direction = Normalized(info.matrix.Transform({ZUN::vVec3d(info.direction), 0})),
                      .normal = inverse.Transposed().TransformVector(ZUN::vVec3d(info.normal)).Normalized()};

  const auto [maxOrientation, minOrientation] = _ComputeMaxAndMinOrientation(info);
  const bool turnsAlike = pieceCount > 1 && pieceCount % 2 == 1 && minOrientation == maxOrientation;
  output.Append(vVec4f(vVec4d(frame.direction.XYZ(), info.id)));
  output.Append(vVec4f(vVec4d(frame.origin.XYZ(), static_cast<double>(pieceCount))));
  output.Append(vVec4f(maxOrientation, turnsAlike, 0, 0));

  for (const Curve& curve : info.curves) {
    std::vector<vVec4d> points;
    for (const vVec3f& point : curve) points.push_back(TransformPoint(info.matrix, point));
    AppendPiece(points, frame, baseOffset, output);
    // The next piece runs the other way, so its projections are measured against the reversed
    // direction.
    frame.direction = frame.direction * -1;
  }
}
