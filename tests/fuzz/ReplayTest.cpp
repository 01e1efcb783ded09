/*
 * Replays the stored inputs of each fuzz target through its loader, one test per target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Harness.h"
#include "Target.h"

namespace {

class ReplayTest : public testing::TestWithParam<const fuzz::Target*> {};

// A fault ends the process, and the last path printed is its input.
TEST_P(ReplayTest, SurvivesItsSeedsAndPastFindings) {
  // Set before the harness is built, so that whatever it starts can see it.
  setenv("VRENDER_VALIDATION", "1", 1);
  fuzz::Harness harness;
  int acceptedCount = 0;
  for (const fuzz::Input& input : fuzz::ReadInputs(*GetParam())) {
    std::fprintf(stderr, "%s\n", input.path.c_str());
    acceptedCount += fuzz::Run(*GetParam(), harness, input.bytes);
  }
  // Inputs that are all rejected early would otherwise pass without testing anything.
  EXPECT_GT(acceptedCount, 0) << "the target does not reach its loader";
}

std::string NameOf(const testing::TestParamInfo<const fuzz::Target*>& info) {
  std::string name = info.param->name;
  // Test names may not contain a hyphen.
  std::ranges::replace(name, '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Formats, ReplayTest, testing::ValuesIn(fuzz::GetTargets().begin(), fuzz::GetTargets().end()),
                         NameOf);

}  // namespace
