#pragma once

#include <memory>

#include "frame/vAccelerationStructure.h"
#include "passes/vPassRuntimeResource.h"

/// A resource of type "AS". It has no size, and the ray-tracing passes fill it.
class vPassRuntimeResourceAS : public vPassRuntimeResource {
 public:
  explicit vPassRuntimeResourceAS(uint32_t name) : vPassRuntimeResource(name) {}

  vAccelerationStructure* GetAS() const override { return m_structure.get(); }

 private:
  const std::unique_ptr<vAccelerationStructure> m_structure = std::make_unique<vAccelerationStructure>();
};
