#pragma once

#include "core/vResourceManager.h"
#include "support/GraphicsTest.h"
#include "support/TempDir.h"

namespace test {

/// Adds the resource manager to the back-end. "Texture" and "TexturePOT" are registered, with the example host's
/// loader. Afterwards the manager and the caches of primitives, states and declarations are gone.
class ResourceTest : public GraphicsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static vResourceManager& Resources() { return *vResourceManager::GetInstance(); }

  /// Registers a type whose first search path is `m_files`. The loader may be null.
  void RegisterType(const char* type, vResourceLoader* loader, std::initializer_list<const char*> extensions);

  /// An empty folder for the test's own resource files.
  TempDir m_files;
};

}  // namespace test
