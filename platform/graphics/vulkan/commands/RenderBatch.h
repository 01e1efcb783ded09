#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "graphics/vDrawNamer.h"
#include "graphics/vRenderCommand.h"
#include "graphics/vulkan/commands/StateTable.h"
#include "graphics/vulkan/resources/RenderStates.h"
#include "kernel/vFrameAllocator.h"
#include "kernel/vKeySort.h"
#include "kernel/vPageMapper.h"
#include "kernel/vUInt128.h"

namespace gfx {

class Backend;
class CommandContext;

/// Where a command draws. Rectangles are x, y, width and height in whole pixels.
struct TargetState {
  enum Flags : uint32_t { kRightEye = 1 << 0, kHasScissor = 1 << 1, kHasViewport = 1 << 2 };

  uint32_t flags = 0;
  handletd<vFrameBuffer> frameBuffer;
  std::array<int32_t, 4> viewport{};
  std::array<int32_t, 4> scissor{};
  std::array<float, 2> depthRange{};

  vStereoType::Type GetEye() const { return flags & kRightEye ? vStereoType::Right : vStereoType::Mono; }
};

/// A command that is too rare to need the flat form of draws. It runs during the commit, and owns what it captures.
using Operation = std::function<void(CommandContext&)>;

}  // namespace gfx

/// What has been recorded for one device since the last commit. Frame thread only.
struct vxRenderBatch {
 public:
  struct Entry {
    ZUN::vUInt128 key;
    const vxBatchRenderCommand* command;
    uint32_t sequence;  ///< The entry's place in the order pushed.
  };

  /// The entries in the order of execution. A frame whose keys repeat the last frame's is walked through that frame's
  /// order, which spares writing and reading a copy of the entries; while they repeat, the push writes no entries at
  /// all, only each command where the walk in that order reads it, and the keys are the last frame's. Valid until the
  /// batch changes.
  class SortedEntries {
   public:
    /// Entries in order, or walked through `order`.
    SortedEntries(std::span<const Entry> entries, std::span<const uint32_t> order = {})
        : m_entries(entries), m_order(order), m_size(entries.size()) {}
    /// Commands in order, whose keys are `keys` walked through `order`.
    SortedEntries(std::span<const ZUN::vUInt128> keys, std::span<const uint32_t> order,
                  std::span<const vxBatchRenderCommand* const> commands)
        : m_keys(keys), m_order(order), m_commands(commands), m_size(commands.size()) {}

    size_t size() const { return m_size; }
    /// Reads nothing of the entry.
    const ZUN::vUInt128& GetKey(size_t place) const {
      return m_commands.empty() ? m_entries[Within(place)].key : m_keys[Within(place)];
    }
    const vxBatchRenderCommand* GetCommand(size_t place) const {
      return m_commands.empty() ? m_entries[Within(place)].command : m_commands[place];
    }
    /// Has the processor fetch what GetCommand reads.
    void Prefetch(size_t place) const {
      if (m_commands.empty())
        __builtin_prefetch(&m_entries[Within(place)]);
      else
        __builtin_prefetch(&m_commands[place]);
    }

   private:
    size_t Within(size_t place) const { return m_order.empty() ? place : m_order[place]; }

    std::span<const Entry> m_entries;
    std::span<const ZUN::vUInt128> m_keys;                    // with commands in order, the keys as pushed
    std::span<const uint32_t> m_order;                        // empty when the entries themselves are in order
    std::span<const vxBatchRenderCommand* const> m_commands;  // in order, when the push put them so
    size_t m_size;
  };

  explicit vxRenderBatch(gfx::Backend& backend);

  gfx::Backend& GetBackend() const { return m_backend; }
  bool IsEmpty() const { return m_entries.empty() && m_heldCount == 0 && m_finalOperations.empty(); }

  void* Allocate(size_t size, size_t alignment) { return m_memory.Allocate(size, alignment); }
  vxBatchRenderCommand* AllocateCommand();
  vxRenderState ResolveState(std::span<const handletd<vRstState>> groups, handletd<vStatesOverride> override);

  void Push(const ZUN::vUInt128& key, const vxBatchRenderCommand* command) {
    // While the key is at hand, which spares the sort a pass over the entries. While the keys repeat the last
    // frame's, the command goes where the walk in that order reads it, and no entry is written.
    if (const uint32_t position = m_sort.Add(key); position < m_commandsInOrder.size() && m_entries.empty()) {
      m_commandsInOrder[position] = command;
      ++m_heldCount;
      return;
    }
    if (m_heldCount > 0) _WriteHeld();
    if (m_entries.size() == m_entries.capacity()) _GrowEntries();
    m_entries.push_back({key, command, static_cast<uint32_t>(m_entries.size())});
  }
  void PushOperation(const ZUN::vUInt128& key, gfx::Operation operation);
  /// For what must see the finished frame: it runs after the commands of all batches, in the order pushed.
  void PushFinalOperation(gfx::Operation operation) { m_finalOperations.push_back(std::move(operation)); }

  /// Orders the entries for execution.
  SortedEntries Sort();
  std::span<const gfx::TargetState> GetTargetStates() const { return m_targetStates.GetAll(); }
  std::span<const gfx::StateSelection> GetStateSelections() const { return m_stateSelections.GetAll(); }
  std::span<const gfx::Operation> GetOperations() const { return m_operations; }
  std::span<const gfx::Operation> GetFinalOperations() const { return m_finalOperations; }
  /// Forgets everything, and keeps the memory.
  void Reset();

  /// Names, for messages, where the commands with keys from `first` to `last` come from. A range that two origins
  /// claim has none. `origin` must stay valid until the commit.
  void NameOrigin(const ZUN::vUInt128& first, const ZUN::vUInt128& last, const char* origin);
  /// Null when none is named.
  const char* FindOrigin(const ZUN::vUInt128& key) const;
  /// `namer` must stay valid until the commit.
  void NameDraws(const ZUN::vUInt128& first, const ZUN::vUInt128& last, const vGraphicsCore::vDrawNamer* namer);
  /// What the namers of the key's range say the draw of `state` draws; "" when none knows.
  std::string NameDraw(const ZUN::vUInt128& key, const vxRenderState& state) const;

  handletd<vFrameBuffer> context;    ///< The frame buffer last given to `SetContext`.
  std::vector<uint32_t> openTimers;  ///< Started and not yet stopped, in recording order.

 private:
  gfx::Backend& m_backend;
  ZUN::vFrameAllocator m_memory;
  std::vector<Entry> m_entries;
  ZUN::vRepeatedKeySort<Entry> m_sort;  // its memory and the last frame's order, kept for the next frame
  std::vector<const vxBatchRenderCommand*> m_commandsInOrder;  // of a frame that repeats that order
  size_t m_heldCount = 0;  // commands pushed into that order, of which no entry is written yet
  gfx::StateTable<gfx::TargetState> m_targetStates;
  gfx::StateTable<gfx::StateSelection> m_stateSelections;
  std::vector<gfx::Operation> m_operations;
  std::vector<gfx::Operation> m_finalOperations;

  /// For the commands of the next frame that repeats the order just remembered.
  void _MakeRoomInOrder();
  /// Writes the entries of the commands that were put in order while the keys repeated the last frame's.
  void _WriteHeld();
  /// Doubles the room of the entries, as a push would, and has the pages of the new room mapped in the background.
  void _GrowEntries();

  struct Origin {
    ZUN::vUInt128 first, last;
    const char* origin;
  };
  std::vector<Origin> m_origins;  // a few, one for each pass

  struct DrawNamer {
    ZUN::vUInt128 first, last;
    const vGraphicsCore::vDrawNamer* namer;
  };
  std::vector<DrawNamer> m_drawNamers;  // one for each view of a pass that draws a display list

  // Last, so that it stops before the entries whose room it maps go.
  ZUN::vPageMapper m_entryRoomMapper;
};

/// Resource calls take effect in call order whatever their batch, so a batch holds nothing of its own.
struct vxResourceBatch {};
