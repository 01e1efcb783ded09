/*
 * Lets a second thread change a box, query and read answers while the main thread runs frames; a
 * reader may see no answers or the right ones, but no mixture.
 */
#include <atomic>
#include <thread>

#include "OcclusionTest.h"

namespace {

using OcclusionThreaded = test::OcclusionTest;

TEST_F(OcclusionThreaded, AHostMayCullOnAnotherThreadWhileFramesRun) {
  Results expected;
  for (uint8_t box = 0; box < 100; ++box) {
    AddBox(box % 2 ? kBesideWall : kBehindWall);
    expected.push_back(box % 2);
  }
  Query();

  std::atomic<bool> isDone = false;
  std::atomic<uint32_t> rounds = 0;
  // Every frame leaves the culler time for a whole round, so none goes without a query.
  m_duringCull = [&] {
    // A round may be half done when the count is read, so the second step ensures one that began
    // afterwards.
    for (const uint32_t seen = rounds; rounds < seen + 2;) std::this_thread::yield();
  };
  std::thread culler([&] {
    for (; !isDone; ++rounds) {
      vOcclusionSystem::SetAABB(m_context, 0, {{}, {0.1f, 0.1f, 0.1f, 0}}, 0);
      Query();
      const Results results = GetResults();
      EXPECT_TRUE(results.empty() || results == expected);
      std::this_thread::yield();
    }
  });
  for (int frame = 0; frame < 15; ++frame) RunFrame();
  EXPECT_EQ(Ask(), expected);
  isDone = true;
  culler.join();
}

}  // namespace
