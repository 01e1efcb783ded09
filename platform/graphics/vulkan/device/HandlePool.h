#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "graphics/vulkan/device/DeferredDeleter.h"
#include "kernel/vHandle.h"

namespace gfx {

/// What a commit does with every pool.
class HandlePoolBase {
 public:
  using Registry = std::vector<HandlePoolBase*>;

  /// Kills the handles deleted so far, and retires their records.
  virtual void Collect(DeferredDeleter& deleter, FrameIndex lastUse) = 0;
  virtual uint32_t GetCount() const = 0;

 protected:
  explicit HandlePoolBase(Registry& registry) { registry.push_back(this); }
  ~HandlePoolBase() = default;

  /// Differs from pool to pool, so that a handle of another kind, or of an earlier back-end, names nothing.
  static uint32_t NextFirstGeneration() {
    constexpr uint32_t kStep = 37;
    static std::atomic<uint32_t> s_generation = 0;
    return s_generation += kStep;
  }
};

/// The records of one kind of object. A handle holds its slot's index plus one in the low 24 bits, and the slot's
/// generation above them. Records never move. `Find` needs no lock; everything else needs the back-end's.
template <class Tag, class Record>
class HandlePool final : public HandlePoolBase {
 public:
  using Handle = handletd<Tag>;

  explicit HandlePool(Registry& registry) : HandlePoolBase(registry) {}

  /// 0 when the pool is full.
  Handle Add(Record record) {
    const std::optional<uint32_t> index = TakeSlot();
    if (!index) return {};
    Slot& slot = At(*index);
    slot.record.emplace(std::move(record));
    slot.deleted = false;
    const uint32_t value = (m_firstGeneration + slot.uses++) << kIndexBits | (*index + 1);
    slot.handle.store(value, std::memory_order_release);
    ++m_count;
    return Handle(value);
  }

  /// The record as commands see it: a deleted one is found until the commit ends.
  Record* Find(Handle handle) const {
    Slot* slot = FindSlot(handle);
    return slot ? &*slot->record : nullptr;
  }

  /// The record as resource calls see it: a deleted one is gone.
  Record* FindLive(Handle handle) const {
    Slot* slot = FindSlot(handle);
    return slot && !slot->deleted ? &*slot->record : nullptr;
  }

  /// Ignores handles that are null, stale or deleted already.
  void Delete(Handle handle) {
    Slot* slot = FindSlot(handle);
    if (!slot || slot->deleted) return;
    slot->deleted = true;
    m_deleted.push_back(IndexOf(handle));
  }

  void Collect(DeferredDeleter& deleter, FrameIndex lastUse) override {
    for (const uint32_t index : m_deleted) {
      Slot& slot = At(index);
      slot.handle.store(0, std::memory_order_relaxed);
      if constexpr (!std::is_trivially_destructible_v<Record>) deleter.Retire(lastUse, std::move(*slot.record));
      slot.record.reset();
      m_free.push_back(index);
      --m_count;
    }
    m_deleted.clear();
  }

  uint32_t GetCount() const override { return m_count; }

 private:
  static constexpr uint32_t kIndexBits = 24;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
  static constexpr uint32_t kChunkSize = 1024;
  /// Slots are reused in turn, and only while this many wait, so a generation takes long to come round again.
  static constexpr size_t kMinFreeSlots = 512;

  struct Slot {
    std::atomic<uint32_t> handle = 0;
    uint8_t uses = 0;
    bool deleted = false;
    std::optional<Record> record;
  };
  using Chunk = std::array<Slot, kChunkSize>;

  /// Handle 0 gives the last index, which is never handed out.
  static uint32_t IndexOf(Handle handle) { return (handle.value - 1) & kIndexMask; }
  Slot& At(uint32_t index) const { return (*m_chunks[index / kChunkSize])[index % kChunkSize]; }

  Slot* FindSlot(Handle handle) const {
    const uint32_t index = IndexOf(handle);
    if (index >= m_slotCount.load(std::memory_order_acquire)) return nullptr;
    Slot& slot = At(index);
    return slot.handle.load(std::memory_order_acquire) == handle.value ? &slot : nullptr;
  }

  std::optional<uint32_t> TakeSlot() {
    const uint32_t slotCount = m_slotCount.load(std::memory_order_relaxed);
    if (m_free.size() < kMinFreeSlots && slotCount < kIndexMask) {
      if (slotCount % kChunkSize == 0) m_chunks[slotCount / kChunkSize] = std::make_unique<Chunk>();
      m_slotCount.store(slotCount + 1, std::memory_order_release);
      return slotCount;
    }
    if (m_free.empty()) return std::nullopt;
    const uint32_t index = m_free.front();
    m_free.pop_front();
    return index;
  }

  std::array<std::unique_ptr<Chunk>, (kIndexMask + 1) / kChunkSize> m_chunks;
  std::atomic<uint32_t> m_slotCount = 0;
  std::deque<uint32_t> m_free;
  std::vector<uint32_t> m_deleted;
  uint32_t m_count = 0;
  const uint32_t m_firstGeneration = NextFirstGeneration();
};

}  // namespace gfx
