#pragma once

#include <map>
#include <utility>
#include <vector>

#include "kernel/vArray.h"
#include "kernel/vTMatrix44.h"

/// Turns polylines into the records from which shaders clip against them. A polyline stands for the wall that it sweeps
/// along its normal. It is cut into pieces that run alternately along and against one main direction, so that a shader
/// finds the segment beside a point from a single projection. No state; any thread.
///
/// Input and output are streams of vectors, with whole numbers stored as floats. docs/pass-systems.md lays them out.
class VRENDER_API vFilterService {
 public:
  using Stream = vArray<ZUN::vVec4f>;
  using Curve = std::vector<ZUN::vVec3f>;

  /// One polyline in its own space.
  struct CurveClippingInfo {
    uint32_t id = 0;
    ZUN::vVec3f normal;
    ZUN::vVec3f direction;
    ZUN::vMatrix44d matrix = ZUN::vMatrix44d::kIdentity;  ///< into the records' space
    std::vector<Curve> curves;  ///< of two points or more; each starts where the one before it ends
  };

  vFilterService() = delete;

  /// Appends the records of every entry of `input`, whose points go through the matrix of their id, if there is one,
  /// and then through `base`. Stops at an entry with an impossible id or count. The number of pieces goes into the
  /// output's first vector, even if that was there before.
  static void TransformCurveClippingData(const Stream& input, const std::map<uint32_t, ZUN::vMatrix44d>& matrices,
                                         const ZUN::vMatrix44d& base, Stream& output);
  /// Cuts a polyline into pieces, and returns their main direction. `curves` starts empty.
  static ZUN::vVec3f ComputeCurvesForCurveClipping(const Curve& points, std::vector<Curve>& curves);
  /// Appends one entry's records. `baseOffset` is added to the indices in them. A singular matrix gives planes that are
  /// not finite.
  static void UpdateCurveClippingBuffer(const CurveClippingInfo& info, Stream& output, uint32_t baseOffset);

 private:
  static bool _IsCurveValidForDirection(const Curve& points, uint32_t first, uint32_t last, const ZUN::vVec3f& direction);
  static uint32_t _ExtendFirstCurve(const Curve& points, uint32_t end, const ZUN::vVec3f& direction);
  /// Whether the polyline turns left, about its normal, at its farthest and at its nearest reversal.
  static std::pair<bool, bool> _ComputeMaxAndMinOrientation(const CurveClippingInfo& info);
};
