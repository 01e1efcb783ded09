/*
 * Builds and compacts the two levels of ray-tracing structures. Bottoms are built once from
 * triangles; tops are built from instances that hold the device addresses of bottoms, so a bottom
 * must be built before the top that is to show it. Compacting a bottom moves it to another
 * address, after which tops over it have to be built again. Storage that is replaced goes to the
 * back-end to be retired, because commands already recorded may still use it, and descriptors are
 * invalidated at the same time.
 */
#include "graphics/vulkan/raytracing/AccelerationStructures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "graphics/vulkan/programs/ProgramStore.h"

namespace gfx {
namespace {

/// An instance with a higher hit group counts as having none, or every binding table would be padded up to it.
constexpr uint32_t kMaxHitGroups = 1 << 20;
// Vulkan requires this alignment of the address that instance records are read from.
constexpr vk::DeviceSize kInstanceAlignment = 16;

// How a vertex attribute is read as a position. The component size is there because Vulkan wants
// strides and offsets to be multiples of it. Float4 is read as three floats, and the stride steps
// over the fourth.
struct PositionFormat {
  vAttribFormat::Type attribute;
  vk::Format format;
  uint32_t componentSize;
};

/// Those that every ray-tracing device reads.
constexpr PositionFormat kPositionFormats[] = {{vAttribFormat::Float2, vk::Format::eR32G32Sfloat, 4},
                                               {vAttribFormat::Float3, vk::Format::eR32G32B32Sfloat, 4},
                                               {vAttribFormat::Float4, vk::Format::eR32G32B32Sfloat, 4},
                                               {vAttribFormat::Half2, vk::Format::eR16G16Sfloat, 2},
                                               {vAttribFormat::Half4, vk::Format::eR16G16B16A16Sfloat, 2},
                                               {vAttribFormat::Short2N, vk::Format::eR16G16Snorm, 2},
                                               {vAttribFormat::Short4N, vk::Format::eR16G16B16A16Snorm, 2}};

/// Vulkan's matrices transform column vectors.
vk::TransformMatrixKHR Transposed(const std::array<float, 16>& matrix) {
  vk::TransformMatrixKHR transform;
  for (size_t row = 0; row < 3; ++row) {
    // The engine's translation lies in elements 12 to 14 and lands in the last column: row 0,
    // column 3 reads matrix[12]. Elements 3, 7, 11 and 15 have no place in Vulkan's three rows and
    // are dropped.
    for (size_t column = 0; column < 4; ++column) transform.matrix[row][column] = matrix[4 * column + row];
  }
  return transform;
}

/// Rays are taken into an instance's space, so Vulkan allows no other matrix.
bool IsInvertible(const std::array<float, 16>& m) {
  // Worked out in double, so that products of very small or very large floats neither vanish nor
  // overflow.
  const auto minor = [&](size_t a, size_t b) { return double{m[4 + a]} * m[8 + b] - double{m[4 + b]} * m[8 + a]; };
  // Of the upper 3x3 part only, as translation does not affect invertibility. A uniform scale of 2
  // gives 8; a scale of 0 along one axis gives 0 and fails.
  const double determinant = m[0] * minor(1, 2) - m[1] * minor(0, 2) + m[2] * minor(0, 1);
  // A NaN determinant also differs from 0, so the elements are tested for being finite too.
  return determinant != 0 && std::ranges::all_of(m, [](float element) { return std::isfinite(element); });
}

}  // namespace

AccelerationStructures::AccelerationStructures(Backend& backend, HandlePoolBase::Registry& pools)
    : bottoms(pools), tops(pools), m_backend(backend) {
  // Without ray tracing, the limits keep their defaults and the extension's structures are not
  // queried.
  if (!backend.device.HasRayTracing()) return;
  vk::PhysicalDeviceAccelerationStructurePropertiesKHR structures;
  vk::PhysicalDeviceRayTracingPipelinePropertiesKHR pipelines;
  vk::PhysicalDeviceProperties2 properties;
  // Chained through pNext, so that one query fills both structures.
  properties.pNext = &pipelines;
  pipelines.pNext = &structures;
  backend.device.GetPhysical().getProperties2(&properties);

  m_properties = {pipelines.shaderGroupHandleSize, pipelines.maxRayRecursionDepth, pipelines.maxShaderGroupStride,
                  pipelines.shaderGroupBaseAlignment, pipelines.shaderGroupHandleAlignment,
                  // The last element stays blank, for an index past the others to read.
                  Program::ArrayCapacity(backend.device, vk::PipelineBindPoint::eRayTracingKHR) - 1};
  m_maxLaunchSize = pipelines.maxRayDispatchInvocationCount;
  m_scratchAlignment = structures.minAccelerationStructureScratchOffsetAlignment;
}

const StructureStorage* AccelerationStructures::FindBuilt(handletd<vTLAS> handle) const {
  const Top* top = tops.Find(handle);
  // Null both for a deleted structure and for one that has not been built.
  return top ? top->storage.get() : nullptr;
}

const StructureStorage* AccelerationStructures::GetEmpty() {
  // Built with no instances when first asked for, then kept. If no command buffer is to be had or
  // the build fails, this returns null and the next call tries again.
  if (m_empty) return m_empty.get();
  if (const vk::CommandBuffer commands = m_backend.uploader.AfterAll()) m_empty = BuildInstances(commands, {}, false);
  return m_empty.get();
}

void AccelerationStructures::BuildBottoms(CommandContext& context, std::span<const handletd<vBLAS>> handles,
                                          bool fastTrace) {
  std::vector<Bottom*> pending;
  std::vector<StructureStorage::Input> inputs;
  for (const handletd<vBLAS> handle : handles) {
    Bottom* bottom = bottoms.Find(handle);
    // Marked as built before its triangles are looked at, so a mesh that is refused is not tried
    // and logged again on each call, and a handle that is listed twice is built once.
    if (!bottom || std::exchange(bottom->wasBuilt, true)) continue;
    if (const auto triangles = DescribeTriangles(bottom->desc)) {
      pending.push_back(bottom);
      inputs.push_back(*triangles);
    }
  }
  // Returns before BeginWork, so a call with nothing to build records nothing.
  if (pending.empty()) return;
  const auto built = StructureStorage::Build(m_backend, context.BeginWork(), inputs, fastTrace, m_scratchAlignment);
  // `pending` and `inputs` grew together, so results match by index: if the second of three meshes
  // is refused, built[1] belongs to the third.
  for (size_t i = 0; i < pending.size(); ++i) pending[i]->storage = built[i];
  m_statistics.bottomBuilds += static_cast<uint32_t>(pending.size());
}

void AccelerationStructures::BuildTop(CommandContext& context, handletd<vTLAS> handle,
                                      std::vector<vTLAS::Instance> instances, bool compact) {
  Top* top = tops.Find(handle);
  // Refusing leaves an earlier build, if there is one, in place.
  if (!top || instances.size() > top->capacity) {
    return Refuse("a top-level structure is not built: it is deleted, or was made for fewer instances");
  }
  // What CompactTop has just put here is as good as a new build, and smaller.
  if (compact && !CompactBottoms(context, instances) && top->storage && top->instances == instances) return;

  Replace(top->storage, BuildInstances(context.BeginWork(), instances, compact));
  top->instances = std::move(instances);
  ++m_statistics.topBuilds;
}

void AccelerationStructures::CompactTop(CommandContext& context, handletd<vTLAS> source, handletd<vTLAS> destination) {
  const Top* from = tops.Find(source);
  Top* to = tops.Find(destination);
  if (!from || !to || !from->storage)
    return Refuse("a compaction is dropped: a structure is deleted or was never built");
  Replace(to->storage, from->storage->Copy(m_backend, context.BeginWork()));
  // Taken over so that a BuildTop that follows can tell that this copy already shows its
  // instances.
  to->instances = from->instances;
  ++m_statistics.compactions;
}

// An empty result leaves the bottom without storage, and instances of it then stay inactive.
std::optional<StructureStorage::Input> AccelerationStructures::DescribeTriangles(const vBLAS::Desc& desc) const {
  const auto refuse = [](const char* fault) {
    Refuse("a bottom-level structure stays empty: %s", fault);
    return std::nullopt;
  };
  // Leftover vertices or indices that make no whole triangle are dropped: 8 give 2 triangles. An
  // empty mesh is passed over without a log line, unlike the faults below.
  const uint32_t triangleCount = (desc.indexBuffer ? desc.indexCount : desc.vertexCount) / 3;
  if (triangleCount == 0 || desc.vertexCount == 0) return std::nullopt;

  const auto position = std::ranges::find(kPositionFormats, desc.vertexFormat, &PositionFormat::attribute);
  if (position == std::end(kPositionFormats) || desc.vertexStride == 0 ||
      desc.vertexStride % position->componentSize != 0 || desc.vertexOffset % position->componentSize != 0) {
    return refuse("rays cannot read its positions");
  }
  const BufferRecord* vertices = m_backend.buffers.Find(desc.vertexBuffer);
  // Where the first vertex's position ends, in 64 bits so that the sum cannot wrap. The last
  // vertex that fits is counted from there: with a 12-byte position at offset 12, a stride of 12
  // and a buffer of 120 bytes, it is (120 - 24) / 12 = 8, or less if the mesh has fewer vertices.
  const uint64_t firstVertexEnd = uint64_t{desc.vertexOffset} + vAttribFormat::GetSize(desc.vertexFormat);
  if (!vertices || firstVertexEnd > vertices->storage->GetSize())
    return refuse("its vertex buffer is deleted or too short");
  // An indexed mesh that starts within its stream still gives the whole stream's vertex count.
  const auto lastVertex = static_cast<uint32_t>(
      std::min<uint64_t>(desc.vertexCount - 1, (vertices->storage->GetSize() - firstVertexEnd) / desc.vertexStride));

  vk::AccelerationStructureGeometryTrianglesDataKHR triangles(position->format,
                                                              vertices->storage->GetAddress() + desc.vertexOffset,
                                                              desc.vertexStride, lastVertex, vk::IndexType::eNoneKHR);
  if (desc.indexBuffer) {
    const BufferRecord* indices = m_backend.buffers.Find(desc.indexBuffer);
    const uint64_t indexSize = desc.indices32Bit ? sizeof(uint32_t) : sizeof(uint16_t);
    // The 64-bit index size widens the whole product. Ten triangles of 16-bit indices need 60
    // bytes from the offset on.
    if (!indices || desc.indexOffset % indexSize != 0 ||
        desc.indexOffset + 3 * indexSize * triangleCount > indices->storage->GetSize()) {
      return refuse("its index buffer is deleted or too short");
    }
    triangles.setIndexType(desc.indices32Bit ? vk::IndexType::eUint32 : vk::IndexType::eUint16)
        .setIndexData(indices->storage->GetAddress() + desc.indexOffset);
  } else if (lastVertex < 3 * triangleCount - 1) {
    // Without indices, the triangles use each vertex in turn: two of them need a last vertex of at
    // least 5, which the limit above lowers if the buffer ends early.
    return refuse("its vertex buffer is too short");
  }
  // Not opaque, or any-hit shaders would never run.
  return {{{vk::GeometryTypeKHR::eTriangles, triangles, vk::GeometryFlagBitsKHR::eNoDuplicateAnyHitInvocation},
           triangleCount}};
}

// Returns whether work was begun, which tells BuildTop that addresses may have changed.
bool AccelerationStructures::CompactBottoms(CommandContext& context, std::span<const vTLAS::Instance> instances) {
  vk::CommandBuffer commands;
  for (const vTLAS::Instance& instance : instances) {
    Bottom* bottom = bottoms.Find(instance.blas);
    if (!bottom || !bottom->storage || !bottom->storage->CanCompact(m_backend)) continue;
    // Work is begun only at the first bottom that can be compacted, so a call that finds none
    // records nothing and returns false.
    if (!commands) commands = context.BeginWork();
    // If the copy fails, the bottom keeps its present storage and stays usable.
    if (auto compacted = bottom->storage->Copy(m_backend, commands)) Replace(bottom->storage, std::move(compacted));
  }
  return static_cast<bool>(commands);
}

StructureStorage::Pointer AccelerationStructures::BuildInstances(vk::CommandBuffer commands,
                                                                 std::span<const vTLAS::Instance> instances,
                                                                 bool fastTrace) {
  using Record = vk::AccelerationStructureInstanceKHR;
  // Written by the processor here, and read by the device when the build runs.
  auto records = Buffer::Create(m_backend, instances.size() * sizeof(Record), MemoryUsage::Upload, kInstanceAlignment);
  if (!records) return nullptr;

  std::vector<StructureStorage::Pointer> children;
  for (uint32_t index = 0; index < instances.size(); ++index) {
    const vTLAS::Instance& instance = instances[index];
    Record record;  // inactive as it stands, which keeps the numbers of the others
    const Bottom* bottom = bottoms.Find(instance.blas);
    if (bottom && bottom->storage && IsInvertible(instance.matrix)) {
      // The instance's hit group is counted from after the table's leading records. A group at or
      // above the limit gets record 0 instead.
      const uint32_t hitRecord =
          instance.hitGroup < kMaxHitGroups ? BindingTable::kLeadingHitRecords + instance.hitGroup : 0;
      // Kept as a count, so one more than the highest record, and it only grows: later tops with
      // lower groups do not shrink it.
      m_reachableHitRecords = std::max(m_reachableHitRecords, hitRecord + 1);
      // The instance's position in the list is its custom index, by which shaders can tell which
      // one was hit.
      record = Record(Transposed(instance.matrix), index, instance.mask, hitRecord, {}, bottom->storage->GetAddress());
      // Compared only with the one before, which is enough for runs of the same mesh. A bottom
      // that returns later is listed again, at the cost of one more reference.
      if (children.empty() || children.back() != bottom->storage) children.push_back(bottom->storage);
    }
    std::memcpy(records->GetMapped() + index * sizeof record, &record, sizeof record);
  }

  const StructureStorage::Input input{{vk::GeometryTypeKHR::eInstances,
                                       vk::AccelerationStructureGeometryInstancesDataKHR(false, records->GetAddress())},
                                      static_cast<uint32_t>(instances.size())};
  StructureStorage::Pointer built =
      StructureStorage::Build(m_backend, commands, {&input, 1}, fastTrace, m_scratchAlignment).front();
  // The records hold bare device addresses, so the top keeps the bottoms' storage alive itself,
  // even after a bottom has been compacted into another.
  if (built) built->children = std::move(children);
  // The build is only recorded so far, so the records must outlive this function until the device
  // has read them.
  m_backend.Retire(std::move(records));
  return built;
}

// A null replacement is stored as well, which leaves the structure unbuilt. The epoch is raised in
// each case, since descriptors made earlier may still name the old structure.
void AccelerationStructures::Replace(StructureStorage::Pointer& storage, StructureStorage::Pointer replacement) {
  if (storage) m_backend.Retire(std::move(storage));
  storage = std::move(replacement);
  m_backend.programs->InvalidateDescriptors();
}

}  // namespace gfx
