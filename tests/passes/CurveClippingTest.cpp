/*
 * Checks the clipping of curves swept along a direction, from the arithmetic to the passes that
 * use it. The input is a stream of four-float records: a head with the number of curves, then for
 * each curve its id, point count, sweep direction and points. The transform cuts each curve into
 * pieces that run one way and writes a head, the curve's records, and for each piece its planes.
 * The first tests check this on the processor alone; the last two render a clip map and read
 * uploaded records back.
 */
#include <gmock/gmock.h>

#include "PassTest.h"
#include "frame/vFilterService.h"

namespace ZUN {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of vVec4f.
// Without it a failed comparison could not show readable records.
void PrintTo(const vVec4f& v, std::ostream* out) {
  *out << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

}  // namespace ZUN

namespace {

using namespace test::pixels;
using testing::ElementsAre;
using ZUN::vMatrix44d;
using ZUN::vVec4f;
using Curve = vFilterService::Curve;
using Stream = vFilterService::Stream;

/// One curve with id 7, swept along z.
Stream MakeInput(const Curve& points) {
  // The 5, 6 and 8 in the head have no part in the cutting; they are there to be found again in
  // the output. The 1 is the number of curves.
  Stream input = {{5, 1, 6, 8}, {7, static_cast<float>(points.size()), 0, 0}, {0, 0, 1, 0}};
  for (const ZUN::vVec3f& point : points) input.Append({point, 0});
  return input;
}

// The matrices are looked up by curve id and apply before base; a curve without an entry gets base
// alone.
Stream Transform(const Stream& input, const std::map<uint32_t, vMatrix44d>& matrices = {},
                 const vMatrix44d& base = vMatrix44d::kIdentity) {
  Stream output;
  vFilterService::TransformCurveClippingData(input, matrices, base, output);
  return output;
}

// Out along x, up, half-way back, up, and out again.
const Curve kZigZag = {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {2, 1, 0}, {2, 2, 0}, {3, 2, 0}};

TEST(CurveClipping, CutsCurvesIntoMonotonicPieces) {
  // The numbers are points per piece. Neighbouring pieces share the point where the curve turns
  // back, so three points with one reversal give 2 and 2. A curve without any length gives no
  // piece.
  const std::pair<Curve, std::vector<size_t>> cases[] = {{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {3}},
                                                         {{{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {2, 2}},
                                                         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, {3, 2}},
                                                         {{{1, 1, 1}, {1, 1, 1}}, {}},
                                                         {{{1, 1, 1}}, {}}};
  for (const auto& [points, sizes] : cases) {
    std::vector<Curve> pieces;
    vFilterService::ComputeCurvesForCurveClipping(points, pieces);
    std::vector<size_t> actual;
    for (const Curve& piece : pieces) actual.push_back(piece.size());
    EXPECT_EQ(actual, sizes);
  }
}

TEST(CurveClipping, GivesTheRecordsWorkedOutByHand) {
  // The main direction is +x. Both reversals are straight, so they count as left turns.
  const Stream records = Transform(MakeInput({{0, 0, 0}, {4, 0, 0}, {1, 0, 0}, {3, 0, 0}}),
                                   {{7, vMatrix44d::Scaling({2, 2, 2})}}, vMatrix44d::Translation({0, 10, 0}));
  // Scaling and then moving puts the points at x = 0, 8, 2, 6 and y = 10. The head's second number
  // is now the count of pieces, 3. Each piece starts with its number of planes, the index of its
  // first plane and its extent along its own direction. The second runs backwards from 8 to 2, so
  // its extent is -8 to -2 and its plane is turned round.
  EXPECT_THAT(records, ElementsAre(vVec4f(5, 3, 6, 8),                                               //
                                   vVec4f(1, 0, 0, 7), vVec4f(0, 10, 0, 3), vVec4f(1, 1, 0, 0),      //
                                   vVec4f(1, 6, 0, 8), vVec4f(8, 0, 0, 0), vVec4f(0, 1, 0, -10),     //
                                   vVec4f(1, 9, -8, -2), vVec4f(-2, 0, 0, 0), vVec4f(0, -1, 0, 10),  //
                                   vVec4f(1, 12, 2, 6), vVec4f(6, 0, 0, 0), vVec4f(0, 1, 0, -10)));
}

TEST(CurveClipping, EveryPlaneHoldsBothEndsOfItsSegment) {
  const vMatrix44d matrix =
      vMatrix44d::Scaling({1, 2, 3}).Then(vMatrix44d::Rotation({1, 2, 3}, 1)).Then(vMatrix44d::Translation({3, 4, 5}));
  const Stream records = Transform(MakeInput(kZigZag), {}, matrix);
  size_t segment = 0;
  // The first piece follows the head and three records of the curve. A piece tells where its
  // planes begin and how many there are, and the next piece starts right behind them.
  for (uint32_t piece = 4; piece < records.Count();) {
    const auto firstPlane = static_cast<uint32_t>(records[piece].y);
    piece = firstPlane + static_cast<uint32_t>(records[piece].x);
    for (uint32_t plane = firstPlane; plane < piece; ++plane, ++segment) {
      EXPECT_NEAR(records[plane].XYZ().Length(), 1, 1e-5);
      // The segment number runs on across pieces, since they share only end points. A point lies
      // in the plane if its product with the record, taking w as 1, is zero.
      for (size_t end : {segment, segment + 1})
        EXPECT_NEAR(records[plane].Dot({ZUN::vMatrix44f(matrix).TransformPoint(kZigZag.at(end)), 1}), 0, 1e-4);
    }
  }
  EXPECT_EQ(segment, kZigZag.size() - 1);
}

TEST(CurveClipping, StopsAtImpossibleIdsAndCounts) {
  // 4294967296 is the first number past the range of a 32-bit unsigned integer, and converting any
  // of these values to one would be undefined.
  for (float bad : {NAN, INFINITY, -INFINITY, 4294967296.0f, 1e30f}) {
    for (size_t field : {0, 1}) {
      Stream input = MakeInput(kZigZag);
      // Field 0 is the curve's id and field 1 its point count. Either one ends the work with a
      // head that reports no pieces.
      input[1][field] = bad;
      EXPECT_THAT(Transform(input), ElementsAre(vVec4f(5, 0, 6, 8))) << bad;
    }
    EXPECT_TRUE(Transform({{0, bad, 0, 0}}).IsEmpty()) << bad;
  }
  // The curve still claims six points but only five follow, so nothing beyond the head may be
  // written.
  Stream truncated = MakeInput(kZigZag);
  truncated.RemoveLast();
  EXPECT_EQ(Transform(truncated).Count(), 1);
  // A point that is not a number does not end the work; one piece still comes out.
  EXPECT_EQ(Transform(MakeInput({{0, 0, 0}, {NAN, 0, 0}, {1, 0, 0}}))[0].y, 1);
}

using ClippingPasses = test::PassTest;

TEST_F(ClippingPasses, TheClipMapShowsOnlyItsFiltersTwoSidedAndInPushOrder) {
  AddQuad(FlatMaterial(kBlue), {.right = 0, .z = 0.5f}, test::kFilterB);
  AddQuad(FlatMaterial(kRed), {.left = 0, .right = -1, .z = -0.5f}, test::kFilterB);  // farther, and facing away
  AddQuad(FlatMaterial(kWhite), {}, test::kFilterA);
  SetPasses({Pass("RenderClipMapAndData",
                  R"("Filters": ["B"], "RenderTargets": ["BackBuffer"], "ClearColor": [0, 1, 0, 1], "ClearZ": 1)")});
  // The red quad is farther away and faces backwards, so it covers the blue one only because it
  // was pushed later. The white quad belongs to another filter and must not show on either side.
  EXPECT_THAT(Quadrants(Render()), ElementsAre(kRed, kGreen, kRed, kGreen));
}

TEST_F(ClippingPasses, RecordsAreUploadedInViewSpaceAndAgainWithoutInput) {
  SetPasses({Pass("RenderCurveClippingData", R"("CurveClippingData": "Records")")},
            R"({"Type": "UnorderedBuffer", "Name": "Records", "StructureByteStride": 16, "FixedSize": 16})");
  const auto readBack = [&](uint32_t count) {
    Stream records;
    records.Resize(count);
    // A record is four floats, hence four words for each.
    std::memcpy(static_cast<void*>(records.Data()), ReadWords("Records", 4 * count).data(), count * sizeof(vVec4f));
    return records;
  };
  m_options.curveClippingInput = MakeInput(kZigZag);
  RunFrame();
  // The pass uses the camera's view matrix as the base, so the same call on the processor gives
  // the expected records.
  const Stream expected = Transform(m_options.curveClippingInput, {}, Camera().GetViewMatrix());
  EXPECT_EQ(readBack(expected.Count()), expected);

  // With no input at all, the records the host supplies are uploaded as they stand.
  m_options.curveClippingInput.Clear();
  m_options.curveClippingRecords = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  RunFrame();
  EXPECT_EQ(readBack(3), m_options.curveClippingRecords);

  // An input that holds a head but no curves still counts as input, so its empty result replaces
  // the records set before.
  m_options.curveClippingInput = {{0, 0, 0, 0}};
  RunFrame();
  EXPECT_TRUE(m_options.curveClippingRecords.IsEmpty());
}

}  // namespace
