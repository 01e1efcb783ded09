/*
 * Makes materials of one effect on four threads at once, then reloads the effect to see which of
 * them it knows.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "scene/vMaterial.h"

namespace {

TEST(MaterialThreaded, AnEffectKnowsEveryMaterialMadeOnManyThreads) {
  const ZUN::vSmartPtr<vEffect> effect = vEffect::CreateInstance({});
  std::array<std::vector<ZUN::vSmartPtr<vMaterial>>, 4> materials;
  {
    std::vector<std::jthread> threads;
    for (auto& list : materials) {
      threads.emplace_back([&] {
        for (int count = 0; count < 500; ++count) list.emplace_back(vMaterial::CreateInstance(effect.Get()));
        // Takes one material per thread off the list again, so the reload must leave its shader
        // revision at 0.
        effect->RemoveUsingMaterial(list.front().Get());
      });
    }
  }

  // The threads were joined at the end of the block above.
  effect->Reload({});
  for (const auto& list : materials) {
    for (const auto& material : list) ASSERT_EQ(material->GetRevision().shader, material == list.front() ? 0 : 1);
  }
}

}  // namespace
