/*
 * Brings up the resource manager on top of the back-end and takes both down in reverse order.
 * RegisterType ties a type to its loader, its file extensions and the test's own folder.
 */
#include "support/ResourceTest.h"

#include "core/vStateGroup.h"
#include "core/vVertexDeclaration.h"
#include "host/TextureLoader.h"
#include "vPrimitiveCaches.h"

namespace test {

void ResourceTest::SetUp() {
  ASSERT_NO_FATAL_FAILURE(GraphicsTest::SetUp());
  ASSERT_TRUE(vResourceManager::CreateInstance());
  const auto loader = ZUN::MakeRefPtr<example::TextureLoader>();
  // Both types share one loader and the same extensions.
  for (const char* type : {"Texture", "TexturePOT"}) RegisterType(type, loader.Get(), {".dds", ".png"});
}

void ResourceTest::TearDown() {
  // The manager and the caches go while the back-end still runs, since GraphicsTest::TearDown ends
  // it and then checks for validation messages.
  vResourceManager::DestroyInstance();
  DestroyPrimitiveCaches();
  vStateGroup::ClearStateGroups();
  vBlendStateResource::ClearMap();
  vRasterizerStateResource::ClearMap();
  vDepthStencilStateResource::ClearMap();
  vVertexDeclaration::DeleteDefaultDeclarations();
  GraphicsTest::TearDown();
}

void ResourceTest::RegisterType(const char* type, vResourceLoader* loader,
                                std::initializer_list<const char*> extensions) {
  EXPECT_EQ(Resources().RegisterLoader(type, loader), kStatusOk) << type;
  for (const char* extension : extensions) Resources().RegisterExtension(type, extension);
  // Appending "" to the path gives it a trailing separator.
  Resources().RegisterPath(type, (m_files.Path() / "").c_str());
}

}  // namespace test
