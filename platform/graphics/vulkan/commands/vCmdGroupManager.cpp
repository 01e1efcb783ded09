/*
 * Turns recorded command streams into groups that live in the backend's pools and are reached by
 * handle. A state stream is decoded into slots and also kept as raw bytes behind its command
 * count, while an action stream gives at most one draw. Creation goes through AddGroup, which can
 * also enter the handle in a per-frame list; NextFrame deletes what those lists hold. Lookups go
 * through FindGroup and give an empty span or null when there is no backend or no such group. Draw
 * commands that callers hold by pointer come from a separate allocator and bypass the pools.
 */
#include "graphics/vCmdGroupManager.h"

#include <cstring>
#include <memory>
#include <new>

#include "graphics/vActionRecorder.h"
#include "graphics/vStateRecorder.h"
#include "graphics/vulkan/Backend.h"
#include "kernel/vAllocator.h"

namespace gfx {
namespace {

// Views the blob's bytes without owning them, so the blob must outlive the reader.
class StreamReader {
 public:
  explicit StreamReader(const vBlob& stream) : m_rest(stream.Data(), stream.Size()) {}

  bool IsAtEnd() const { return m_rest.empty(); }

  // Needs at least `sizeof(Value)` bytes left, which is not checked here; IsAtEnd only tells
  // whether any are left.
  template <class Value>
  Value Read() {
    Value value;
    // Copied rather than cast in place, because values lie back to back in the stream and may not
    // be aligned for their type.
    std::memcpy(static_cast<void*>(&value), m_rest.data(), sizeof value);
    m_rest = m_rest.subspan(sizeof value);
    return value;
  }

 private:
  std::span<const uint8_t> m_rest;
};

/// Within a group, too, the first command of a kind wins.
template <class Slot, class Value>
void SetOnce(Slot& slot, const Value& value) {
  if (!slot) slot = value;
}

// Commands carry no length, so each case must read its whole payload even when the slot is already
// set and the value is dropped. The next opcode is read from wherever this one stopped.
void ReadCommand(StreamReader& reader, StateGroup& group) {
  switch (const auto opcode = reader.Read<vStateOpcode>()) {
    case vStateOpcode::FrameBuffer: SetOnce(group.frameBuffer, reader.Read<vCommandData_FrameBuffer>()); break;
    case vStateOpcode::Viewports:
      // A command with no viewports leaves the slot unset, so a later one can still fill it. Only
      // the first viewport goes into the slot.
      if (const auto data = reader.Read<vCommandData_Viewport>(); data.count)
        SetOnce(group.viewport, data.viewports[0]);
      break;
    case vStateOpcode::Scissors:
      if (const auto data = reader.Read<vCommandData_Scissor>(); data.count) SetOnce(group.scissor, data.scissors[0]);
      break;
    case vStateOpcode::BlendState:
      // The colour is taken together with the state, so that both come from the same command.
      if (const auto data = reader.Read<vCommandData_BlendState>(); !group.blend) {
        group.blend = data.state;
        group.blendColor = data.blendColor;
      }
      break;
    case vStateOpcode::DepthStencilState:
      SetOnce(group.depthStencil, reader.Read<vCommandData_DepthStencilState>().state);
      break;
    case vStateOpcode::RasterizerState:
      SetOnce(group.rasterizer, reader.Read<vCommandData_RasterizerState>().state);
      break;
    case vStateOpcode::ShaderPipeline:
      SetOnce(group.pipeline, reader.Read<vCommandData_ShaderPipeline>().pipeline);
      break;
    case vStateOpcode::DescriptorSet0:
    case vStateOpcode::DescriptorSet1:
    case vStateOpcode::DescriptorSet2: {
      // Relies on the three opcodes being consecutive: DescriptorSet2 then gives index 2.
      const uint32_t bindPoint = static_cast<uint32_t>(opcode) - static_cast<uint32_t>(vStateOpcode::DescriptorSet0);
      SetOnce(group.descriptorSets[bindPoint], reader.Read<handletd<vDescriptorSet>>());
      break;
    }
  }
}

StateGroup ReadStates(const vStateRecorder& recorder) {
  StateGroup group;
  for (StreamReader reader(recorder.GetStream()); !reader.IsAtEnd();) ReadCommand(reader, group);

  const uint32_t count = recorder.GetCommandCount();
  const vBlob& stream = recorder.GetStream();
  // The count comes first, then the stream unchanged: with 20 bytes of stream the group holds 4 +
  // 20 = 24. An empty stream still leaves the 4 bytes of the count.
  group.bytes.resize(sizeof count + stream.Size());
  std::memcpy(group.bytes.data(), &count, sizeof count);
  if (!stream.IsEmpty()) std::memcpy(group.bytes.data() + sizeof count, stream.Data(), stream.Size());
  return group;
}

// Only the first draw of the stream is read; an empty stream gives a default group.
ActionGroup ReadAction(const vCommandStream& recorder) {
  StreamReader reader(recorder.GetStream());
  return reader.IsAtEnd() ? ActionGroup() : ActionGroup{1, reader.Read<vRstDraw>()};
}

// The member pointers pick the pool and the frame list, so one body serves all three kinds of
// group. Success is judged by whether `out` ends up holding a valid handle.
template <class Tag, class Group>
vStatus AddGroup(HandlePool<Tag, Group> Backend::*pool, std::vector<handletd<Tag>> FrameGroups::*frameList, Group group,
                 handletd<Tag>& out, uint32_t flags) {
  CreateObject(&out, [&](Backend& backend) {
    const handletd<Tag> handle = (backend.*pool).Add(std::move(group));
    // Without this flag the group stays until it is deleted by handle.
    if (flags & vCmdGroupManager::kFrameLifetime) (backend.frameGroups.*frameList).push_back(handle);
    return handle;
  });
  return ToStatus(static_cast<bool>(out));
}

template <class Tag, class Group>
const Group* FindGroup(HandlePool<Tag, Group> Backend::*pool, handletd<Tag> handle) {
  const Backend* backend = Backend::Get();
  return backend ? (backend->*pool).Find(handle) : nullptr;
}

template <class Tag, class Group>
void DeleteAll(HandlePool<Tag, Group>& pool, std::vector<handletd<Tag>>& handles) {
  for (const handletd<Tag> handle : handles) pool.Delete(handle);
  // Emptied so that the next frame does not delete the same handles again.
  handles.clear();
}

// Views the group's own memory, so the command must directly follow the count in ActionGroup. With
// a count of 0 the span covers the count alone.
std::span<const std::byte> GetBytes(const ActionGroup* group) {
  if (!group) return {};
  return std::as_bytes(std::span(group, 1))
      .first(sizeof group->commandCount + group->commandCount * sizeof group->command);
}

// Null both for a missing group and for one recorded without a draw.
const vRstDraw* GetCommand(const ActionGroup* group) {
  return group && group->commandCount ? &group->command : nullptr;
}

}  // namespace
}  // namespace gfx

using namespace gfx;

vStatus vCmdGroupManager::CreateStateCommand(const vStateRecorder& recorder, handletd<vRstState>& out, uint32_t flags) {
  return AddGroup(&Backend::stateGroups, &FrameGroups::states, ReadStates(recorder), out, flags);
}

vStatus vCmdGroupManager::CreateActionCommand(const vActionRecorder& recorder, handletd<vRstAction>& out,
                                              uint32_t flags) {
  return AddGroup(&Backend::actionGroups, &FrameGroups::actions, ReadAction(recorder), out, flags);
}

vStatus vCmdGroupManager::CreatePacketActionCommand(const vPacketActionRecorder& recorder,
                                                    handletd<vRstPacketAction>& out, uint32_t flags) {
  return AddGroup(&Backend::packetActionGroups, &FrameGroups::packetActions, ReadAction(recorder), out, flags);
}

// The span borrows the group's storage and must not be used once the group is deleted, which
// NextFrame does for groups of frame lifetime.
std::span<const std::byte> vCmdGroupManager::GetCommandGroup(handletd<vRstState> group) {
  const StateGroup* found = FindGroup(&Backend::stateGroups, group);
  return found ? std::span(found->bytes) : std::span<const std::byte>();
}

std::span<const std::byte> vCmdGroupManager::GetCommandGroup(handletd<vRstAction> group) {
  return GetBytes(FindGroup(&Backend::actionGroups, group));
}

std::span<const std::byte> vCmdGroupManager::GetCommandGroup(handletd<vRstPacketAction> group) {
  return GetBytes(FindGroup(&Backend::packetActionGroups, group));
}

const vRstDraw* vCmdGroupManager::GetAction(handletd<vRstAction> group) {
  return GetCommand(FindGroup(&Backend::actionGroups, group));
}

const vRstDraw* vCmdGroupManager::GetAction(handletd<vRstPacketAction> group) {
  return GetCommand(FindGroup(&Backend::packetActionGroups, group));
}

void vCmdGroupManager::Delete(handletd<vRstState> group) { DeleteObject(&Backend::stateGroups, group); }

void vCmdGroupManager::Delete(handletd<vRstAction> group) { DeleteObject(&Backend::actionGroups, group); }

void vCmdGroupManager::Delete(handletd<vRstPacketAction> group) { DeleteObject(&Backend::packetActionGroups, group); }

void vCmdGroupManager::Delete(handlep<vRstDraw> draw) { DeallocateDrawCommand(draw.value); }

// Each primitive's command lies with the other parts that a frame reads of each node.
vRstDraw* vCmdGroupManager::AllocateDrawCommand() {
  // Null when the allocator has no room. The block must go back through DeallocateDrawCommand, not
  // `delete`, since it belongs to this allocator.
  void* block = ZUN::PartsAllocator()->Allocate(sizeof(vRstDraw), alignof(vRstDraw));
  return block ? new (block) vRstDraw : nullptr;
}

void vCmdGroupManager::DeallocateDrawCommand(vRstDraw* block) {
  if (!block) return;
  std::destroy_at(block);
  ZUN::PartsAllocator()->Free(block);
}

void vCmdGroupManager::NextFrame() {
  const LockedBackend backend;
  if (!backend) return;
  DeleteAll(backend->stateGroups, backend->frameGroups.states);
  DeleteAll(backend->actionGroups, backend->frameGroups.actions);
  DeleteAll(backend->packetActionGroups, backend->frameGroups.packetActions);
}
