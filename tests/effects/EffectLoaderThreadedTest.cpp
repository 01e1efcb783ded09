/*
 * Lets four threads validate through one loader at once, each alternating between an effect and a
 * constant buffer so that the schema keeps changing. Every result must be as complete as with one
 * thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/vResourceManager.h"
#include "effects/ReadXml.h"
#include "effects/vEffectDesc.h"
#include "effects/vQOVALoader.h"
#include "host/Engine.h"

namespace {

struct SharedLoader : vQOVALoader {
  using vQOVALoader::ValidateConstantBuffer;
  using vQOVALoader::ValidateEffect;
};

TEST(EffectLoaderThreadedTest, ThreadsThatSwitchSchemasShareOneReader) {
  vResourceManager::CreateInstance();
  example::RegisterResourceTypes({test::DataDir()});
  const std::string effect = test::DataDir() / "effects/error.xml";
  const std::string buffer = test::DataDir() / "constant-buffers/NodeConstants.xml";
  const SharedLoader loader;

  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        vEffectDesc desc;
        EXPECT_EQ(loader.ValidateEffect(effect.c_str(), &desc), kStatusOk);
        EXPECT_EQ(desc.techniques.Count(), 2u);  // the raster one and the hit group
        EXPECT_EQ(loader.ValidateConstantBuffer(buffer.c_str()), kStatusOk);
      }
    });
  }
  // Clearing the vector joins the threads. That has to happen before the resource manager they may
  // use is destroyed.
  threads.clear();
  vResourceManager::DestroyInstance();
}

}  // namespace
