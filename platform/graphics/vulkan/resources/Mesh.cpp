/*
 * Checks vertex layouts and meshes and stores them behind handles. Creating a layout keeps its
 * usable attributes in a record. Creating a mesh reads that record, pairs attributes with vertex
 * buffers by stream number and interns the outcome in `backend.vertexInputs`, so that meshes with
 * equal input share one object. The mesh keeps the paired result and not the record, so the layout
 * has to be live only while the mesh is made. A description that fails a check is refused and
 * yields an empty handle.
 */
#include "graphics/vulkan/resources/Mesh.h"

#include <algorithm>
#include <span>

#include "graphics/vGraphicsCore.h"
#include "graphics/vulkan/Backend.h"

namespace gfx {
namespace {

/// Null for a usable description.
const char* FindFault(const vLayout::Desc& desc, const vk::PhysicalDeviceLimits& limits) {
  // The count has to be checked first, because the loop below takes that many elements of a fixed
  // array.
  if (desc.attributeCount > vLayout::kMaxAttributes) return "too many attributes";
  for (const vLayout::Attribute& attribute : std::span(desc.attributes).first(desc.attributeCount)) {
    if (attribute.stream >= vLayout::kMaxStreams) return "an attribute's stream is out of range";
    if (attribute.offset > limits.maxVertexInputAttributeOffset) return "an attribute's offset is too large";
  }
  return nullptr;
}

const char* FindFault(const vRstMesh::Desc& desc, const Backend& backend) {
  if (desc.topology < vGeometryTopology::Points || desc.topology > vGeometryTopology::TriangleStripRestart) {
    return "no topology is set";
  }
  // No layout at all is accepted: MakeMesh then finds no attributes and leaves the mesh without
  // bindings. Only a handle that is set but dead is refused.
  if (desc.layout.layout && !backend.layouts.FindLive(desc.layout.layout)) return "its layout is not live";
  if (desc.vertexBufferCount > vRstMesh::kMaxVertexBuffers) return "too many vertex buffers";
  for (const vCommandData_VertexBuffer& binding : std::span(desc.vertexBuffers).first(desc.vertexBufferCount)) {
    if (binding.stride > backend.device.GetLimits().maxVertexInputBindingStride) return "a stride is too large";
  }
  const vCommandData_IndexBuffer& indices = desc.indexBuffer;
  if (indices.buffer) {
    // The size is tested before the offset, which also keeps a size of zero out of the modulo. An
    // offset of 6 suits 2-byte indices but is refused for 4-byte ones.
    if (indices.indexSize != sizeof(uint16_t) && indices.indexSize != sizeof(uint32_t))
      return "indices must be 2 or 4 bytes";
    if (indices.offset % indices.indexSize != 0) return "the indices are not aligned";
  }
  return nullptr;
}

/// Keeps those vertex buffers that an attribute reads, and those attributes that have a buffer.
MeshRecord MakeMesh(Backend& backend, const vRstMesh::Desc& desc) {
  static const LayoutRecord kNoLayout;
  const LayoutRecord* found = backend.layouts.FindLive(desc.layout.layout);
  const LayoutRecord& layout = found ? *found : kNoLayout;

  VertexInput input = {.topology = desc.topology};
  MeshRecord mesh = {.desc = desc};
  uint32_t servedStreams = 0;
  for (const vCommandData_VertexBuffer& buffer : std::span(desc.vertexBuffers).first(desc.vertexBufferCount)) {
    // The first buffer of a stream wins, and later ones for it are skipped. The range test stands
    // before the shift to bound it.
    if (!buffer.buffer || buffer.stream >= vLayout::kMaxStreams || (servedStreams >> buffer.stream & 1)) continue;
    servedStreams |= 1u << buffer.stream;

    const auto index = static_cast<uint32_t>(input.bindings.size());
    VertexInput::Binding binding = {.stride = buffer.stride};
    for (const LayoutRecord::Attribute& attribute : layout.attributes) {
      if (attribute.stream != buffer.stream) continue;
      input.attributes.push_back({attribute.semantic, attribute.format, attribute.offset, index});
      // One attribute per instance makes the whole binding advance per instance.
      binding.perInstance |= attribute.perInstance;
      // Attributes of 12 bytes at offset 0 and 8 bytes at offset 12 give an extent of 20.
      binding.extent = std::max(binding.extent, attribute.offset + vAttribFormat::GetSize(attribute.format));
    }
    // CreateLayout drops formats of size zero, so an extent of 0 means that no attribute matched.
    // None was pushed with this `index`, and the next buffer can take it.
    if (binding.extent == 0) continue;
    input.bindings.push_back(binding);
    // Closes the gaps: if the second of three buffers is unread, the third moves to slot 1. The
    // source is `desc`, not the copy, so nothing is overwritten before it is read.
    mesh.desc.vertexBuffers[index] = buffer;
  }
  mesh.desc.vertexBufferCount = static_cast<uint32_t>(input.bindings.size());
  mesh.input = &*backend.vertexInputs.insert(std::move(input)).first;
  return mesh;
}

}  // namespace
}  // namespace gfx

using namespace gfx;

void vGraphicsCore::CreateLayout(vxResourceBatch*, const vLayout::Desc& desc, handletd<vLayout>* out) {
  CreateObject(out, [&](Backend& backend) -> handletd<vLayout> {
    if (const char* fault = FindFault(desc, backend.device.GetLimits())) {
      Refuse("CreateLayout: %s", fault);
      return {};
    }
    LayoutRecord layout;
    for (const vLayout::Attribute& attribute : std::span(desc.attributes).first(desc.attributeCount)) {
      // One without a name or of an unknown format can feed nothing.
      if (!attribute.semantic || vAttribFormat::GetSize(attribute.format) == 0) continue;
      layout.attributes.push_back(
          {attribute.semantic, attribute.format, attribute.offset, attribute.stream, attribute.perInstance != 0});
    }
    return backend.layouts.Add(std::move(layout));
  });
}

void vGraphicsCore::DeleteLayout(vxResourceBatch*, handletd<vLayout> layout) {
  DeleteObject(&Backend::layouts, layout);
}

void vGraphicsCore::CreateMesh(vxResourceBatch*, const vRstMesh::Desc& desc, handletd<vRstMesh>* out) {
  CreateObject(out, [&](Backend& backend) -> handletd<vRstMesh> {
    if (const char* fault = FindFault(desc, backend)) {
      Refuse("CreateMesh: %s", fault);
      return {};
    }
    return backend.meshes.Add(MakeMesh(backend, desc));
  });
}

void vGraphicsCore::DeleteMesh(vxResourceBatch*, handletd<vRstMesh> mesh) { DeleteObject(&Backend::meshes, mesh); }
