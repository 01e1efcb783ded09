#pragma once

#include "passes/resources/PassTexture.h"

/// A "Texture" resource of the resource manager. One that fails to load is not tried again until it is invalidated.
class vPassRuntimeResourceTexture final : public PassTexture {
 public:
  explicit vPassRuntimeResourceTexture(uint32_t name) : PassTexture(name) {}

  vStatus GetSize(ZUN::vTVec2<int>& size) const override;
  void Prepare(const vPassResources* user, vPassSystemRuntime* runtime) override;
  void Invalidate() override;

 private:
  bool m_isPrepared = false;
};
