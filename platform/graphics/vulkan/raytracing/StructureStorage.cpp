/*
 * Records builds and copies of acceleration structures and gives each its own buffer. `Build`
 * sizes all inputs first, so that one scratch buffer can serve them, then records the builds and a
 * query for their compacted sizes. Once the frame of that query has finished, `Copy` can read the
 * size and make a smaller structure; before that it makes a plain clone.
 */
#include "graphics/vulkan/raytracing/StructureStorage.h"

#include "graphics/vulkan/Backend.h"

namespace gfx {
namespace {

using BuildFlag = vk::BuildAccelerationStructureFlagBitsKHR;
using Level = vk::AccelerationStructureTypeKHR;

constexpr vk::DeviceSize kStructureAlignment = 256;
/// Builds run side by side while their scratch memory fits in this, and then take turns.
constexpr vk::DeviceSize kScratchBudget = 64 << 20;
constexpr vk::QueryType kSizeQuery = vk::QueryType::eAccelerationStructureCompactedSizeKHR;

}  // namespace

std::vector<StructureStorage::Pointer> StructureStorage::Build(Backend& backend, vk::CommandBuffer commands,
                                                               std::span<const Input> inputs, bool fastTrace,
                                                               vk::DeviceSize scratchAlignment) {
  // Every build allows compaction, since both the size query and the compacting copy require it.
  const auto flags =
      BuildFlag::eAllowCompaction | (fastTrace ? BuildFlag::ePreferFastTrace : BuildFlag::ePreferFastBuild);
  std::vector<Pointer> structures;
  std::vector<vk::AccelerationStructureBuildGeometryInfoKHR> builds;
  std::vector<vk::DeviceSize> scratchOffsets;
  vk::DeviceSize scratchUsed = 0;
  vk::DeviceSize scratchSize = 0;
  for (const Input& input : inputs) {
    const Level level =
        input.geometry.geometryType == vk::GeometryTypeKHR::eInstances ? Level::eTopLevel : Level::eBottomLevel;
    // `build` keeps a pointer to `input.geometry`, so the inputs must stay in place until the
    // builds are recorded below. The reference itself holds only until the next `emplace_back`.
    auto& build = builds.emplace_back(level, flags).setGeometries(input.geometry);
    const auto sizes = backend.device->getAccelerationStructureBuildSizesKHR(
        vk::AccelerationStructureBuildTypeKHR::eDevice, build, input.primitiveCount);
    structures.push_back(Allocate(backend, level, sizes.accelerationStructureSize));

    // This adds a whole step even to an exact multiple: with an alignment of 128, both 300 and 256
    // become 384. `needed` is therefore never 0, and an offset of 0 can only mean the start of a
    // round.
    const vk::DeviceSize needed = (sizes.buildScratchSize / scratchAlignment + 1) * scratchAlignment;
    // Builds that need 40, 20 and 30 MiB get the offsets 0, 40 and 0, and the buffer gets 60 MiB.
    // A build that needs more than the budget starts a round of its own, and the buffer grows to
    // fit it.
    if (scratchUsed + needed > kScratchBudget) scratchUsed = 0;
    scratchOffsets.push_back(std::exchange(scratchUsed, scratchUsed + needed));
    scratchSize = std::max(scratchSize, scratchUsed);
  }

  auto scratch = Buffer::Create(backend, scratchSize, MemoryUsage::Device, scratchAlignment);
  // Nothing has been recorded yet. The result still has one entry for each input, so callers can
  // match them by index.
  if (!scratch) return std::vector<Pointer>(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    // A new round reuses the scratch memory of the one before, which must have finished with it.
    // The barrier comes before the null check, because the rest of the round needs it even if its
    // first structure could not be allocated.
    if (i != 0 && scratchOffsets[i] == 0) RecordFullBarrier(commands);
    if (!structures[i]) continue;
    const vk::AccelerationStructureBuildRangeInfoKHR range(inputs[i].primitiveCount);
    builds[i]
        .setDstAccelerationStructure(structures[i]->Get())
        .setScratchData(scratch->GetAddress() + scratchOffsets[i]);
    commands.buildAccelerationStructuresKHR(builds[i], &range);
  }
  // The recorded builds still use the scratch memory, so it is retired and not freed here.
  backend.Retire(std::move(scratch));
  QueryCompactedSizes(backend, commands, structures);
  return structures;
}

bool StructureStorage::CanCompact(const Backend& backend) const {
  // The size is written by the device in the frame of the build, so it can be read only after that
  // frame has finished.
  return m_sizeQueries && m_builtIn <= backend.queue.GetFinishedFrame();
}

StructureStorage::Pointer StructureStorage::Copy(Backend& backend, vk::CommandBuffer commands) const {
  vk::DeviceSize compactedSize = 0;
  // `CanCompact` must come first, as it also guards against a null `m_sizeQueries`. The read does
  // not wait: if it yields no size, the copy becomes a clone, which needs the full size of the
  // source.
  const bool compacts =
      CanCompact(backend) &&
      backend.device->getQueryPoolResults(**m_sizeQueries, m_sizeQuery, 1, sizeof compactedSize, &compactedSize,
                                          sizeof compactedSize, vk::QueryResultFlagBits::e64) == vk::Result::eSuccess &&
      compactedSize != 0;
  Pointer copy = Allocate(backend, m_type, compacts ? compactedSize : m_buffer->GetSize());
  if (!copy) return nullptr;
  using Mode = vk::CopyAccelerationStructureModeKHR;
  commands.copyAccelerationStructureKHR({Get(), copy->Get(), compacts ? Mode::eCompact : Mode::eClone});
  // A copied top-level structure points to the same bottom-level ones, so it must share in keeping
  // them alive.
  copy->children = children;
  return copy;
}

StructureStorage::Pointer StructureStorage::Allocate(Backend& backend, Level type, vk::DeviceSize size) {
  auto storage = std::make_shared<StructureStorage>();
  storage->m_type = type;
  storage->m_buffer = Buffer::Create(backend, size, MemoryUsage::Device, kStructureAlignment);
  if (!storage->m_buffer) return nullptr;
  // The structure lies in `m_buffer`, which is declared before it and so is destroyed after it.
  storage->m_structure =
      Checked(backend.device->createAccelerationStructureKHRUnique({{}, storage->m_buffer->Get(), 0, size, type}),
              "create an acceleration structure");
  if (!storage->m_structure) return nullptr;
  storage->m_address = backend.device->getAccelerationStructureAddressKHR({storage->Get()});
  return storage;
}

void StructureStorage::QueryCompactedSizes(Backend& backend, vk::CommandBuffer commands,
                                           std::span<const Pointer> structures) {
  const auto count = static_cast<uint32_t>(structures.size());
  const auto queries = std::make_shared<vk::UniqueQueryPool>(
      Checked(backend.device->createQueryPoolUnique({{}, kSizeQuery, count}), "create a query pool"));
  // Without a pool the structures are still usable, but `CanCompact` stays false for them.
  if (!*queries) return;
  commands.resetQueryPool(**queries, 0, count);
  // The builds must be complete before their sizes can be read.
  RecordFullBarrier(commands);
  // Query i belongs to input i. Null entries leave their query unwritten, and nothing refers to
  // it.
  for (uint32_t i = 0; i < count; ++i) {
    StructureStorage* structure = structures[i].get();
    if (!structure) continue;
    commands.writeAccelerationStructuresPropertiesKHR(structure->Get(), kSizeQuery, **queries, i);
    structure->m_sizeQueries = queries;
    structure->m_sizeQuery = i;
    structure->m_builtIn = backend.queue.GetCurrentFrame();
  }
  // The pool is retired as well, so that it outlives these commands even if all its structures are
  // deleted sooner.
  backend.Retire(queries);
}

}  // namespace gfx
