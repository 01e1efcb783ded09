#include "scene/vRenderMatrix.h"

#include <array>
#include <memory>
#include <new>

#include "core/vMatrixFunctions.h"
#include "kernel/vArray.h"
#include "kernel/vImmortal.h"
#include "kernel/vPageMapper.h"
#include "kernel/vPageMapping.h"

using ZUN::vMatrix44d;
using ZUN::vMatrix44f;

namespace {

using Handle = vRenderMatrix::Handle;

uint32_t NextGeneration(uint32_t generation) {
  constexpr uint32_t kOneGeneration = vRenderMatrix::kIndexMask + 1;
  return (generation + kOneGeneration) & vRenderMatrix::kGenerationMask;
}

uint32_t GenerationOf(Handle handle) { return handle.value & vRenderMatrix::kGenerationMask; }
/// All ones for a handle without an index.
uint32_t PositionOf(Handle handle) { return vRenderMatrix::GetIndex(handle) - 1; }

/// The persistent matrices, in blocks that never move. Freed slots queue up behind at least a thousand others, which
/// with the generation keeps a stale handle stale for a long time.
class PersistentPool {
 public:
  struct Slot {
    uint32_t generation = 0;
    uint32_t changeStamp = 0;
    uint32_t references = 0;  // 0 while the slot is free
    uint32_t nextFree = 0;
    vMatrix44d matrix = vMatrix44d::kIdentity;
  };

  uint32_t SlotCount() const { return m_blocks.Count() * kBlockSize; }
  Slot& At(uint32_t position) { return (*m_blocks[position / kBlockSize])[position % kBlockSize]; }

  Slot* Find(Handle handle) {
    if (vRenderMatrix::IsVolatile(handle) || PositionOf(handle) >= SlotCount()) return nullptr;
    Slot& slot = At(PositionOf(handle));
    return slot.references > 0 && slot.generation == GenerationOf(handle) ? &slot : nullptr;
  }

  Handle Take() {
    if (m_freeCount < kMinFreeSlots && !_Grow() && m_freeCount == 0) return {};
    const uint32_t position = m_firstFree;
    Slot& slot = At(position);
    m_firstFree = slot.nextFree;
    --m_freeCount;
    slot.references = 1;
    slot.matrix = vMatrix44d::kIdentity;
    return Handle(slot.generation | (position + 1));
  }

  void Free(uint32_t position) {
    At(position).generation = NextGeneration(At(position).generation);
    _Enqueue(position);
  }

 private:
  static constexpr uint32_t kBlockSize = 4096;
  static constexpr uint32_t kMinFreeSlots = 1024;
  using Block = std::array<Slot, kBlockSize>;

  bool _Grow() {
    const uint32_t first = SlotCount();
    if (first + kBlockSize > vRenderMatrix::kIndexMask) return false;
    std::unique_ptr<Block> block = _MakeBlock();
    if (!block || !m_blocks.Append(std::move(block))) return false;
    for (uint32_t position = first; position < SlotCount(); ++position) _Enqueue(position);
    // A host that has filled a block is building a scene, most often in its first frame: the memory of the next is
    // mapped on another thread while this one fills, since the first touch of new memory is most of what a block costs.
    if (m_blocks.Count() > 1 && !m_spare) {
      m_spare.reset(::operator new(sizeof(Block), std::nothrow));
      if (m_spare) SpareMapper().Map(m_spare.get(), sizeof(Block));
    }
    return true;
  }

  /// Constructing a block writes the whole of it, so its memory pages are mapped in one call first, unless the spare
  /// block's were mapped ahead.
  std::unique_ptr<Block> _MakeBlock() {
    void* memory = m_spare.release();
    if (!memory) {
      memory = ::operator new(sizeof(Block), std::nothrow);
      if (!memory) return nullptr;
      ZUN::MapPagesForWriting(memory, sizeof(Block));
    }
    return std::unique_ptr<Block>(new (memory) Block);
  }

  /// Memory is never given back while a range of it may be mapping: the spare block goes only into a block.
  static ZUN::vPageMapper& SpareMapper() {
    static ZUN::vImmortal<ZUN::vPageMapper> s_mapper;
    return *s_mapper;
  }

  struct FreeMemory {
    void operator()(void* memory) const { ::operator delete(memory); }
  };

  void _Enqueue(uint32_t position) {
    (m_freeCount++ == 0 ? m_firstFree : At(m_lastFree).nextFree) = position;
    m_lastFree = position;
  }

  vArray<std::unique_ptr<Block>> m_blocks;
  std::unique_ptr<void, FreeMemory> m_spare;  // the next block's memory, mapped ahead; not constructed
  uint32_t m_freeCount = 0;
  uint32_t m_firstFree = 0;
  uint32_t m_lastFree = 0;
};

struct Pool {
  /// Null for a handle that names no matrix.
  vMatrix44d* Find(Handle handle) {
    if (PersistentPool::Slot* slot = persistent.Find(handle)) return &slot->matrix;
    const bool isOfThisFrame = vRenderMatrix::IsVolatile(handle) && GenerationOf(handle) == frameGeneration;
    return isOfThisFrame && PositionOf(handle) < volatiles.Count() ? &volatiles[PositionOf(handle)] : nullptr;
  }

  PersistentPool persistent;
  vArray<vMatrix44d> volatiles;
  uint32_t frameGeneration = 0;
  uint32_t changeCounter = 0;
};

/// Outlives the nodes that a host keeps in static objects.
Pool& GetPool() {
  static ZUN::vImmortal<Pool> s_pool;
  return *s_pool;
}

vStatus GetAsFloat(vStatus (*get)(Handle, vMatrix44d&), Handle handle, vMatrix44f& result) {
  vMatrix44d precise;
  const vStatus status = get(handle, precise);
  result = vMatrix44f(precise);
  return status;
}

}  // namespace

Handle vRenderMatrix::Create(uint32_t flags) {
  return flags & kVolatile ? CreateVolatile(vMatrix44d::kIdentity) : GetPool().persistent.Take();
}

Handle vRenderMatrix::CreateVolatile(const vMatrix44d& matrix) {
  Pool& pool = GetPool();
  // The highest index would spell the null handle.
  if (pool.volatiles.Count() + 1 >= kIndexMask || !pool.volatiles.Append(matrix)) return {};
  return Handle(kVolatileBit | pool.frameGeneration | pool.volatiles.Count());
}

vStatus vRenderMatrix::AddRef(Handle handle) {
  if (PersistentPool::Slot* slot = GetPool().persistent.Find(handle)) ++slot->references;
  return ToStatus(GetPool().Find(handle) != nullptr);
}

bool vRenderMatrix::Delete(Handle handle) {
  Pool& pool = GetPool();
  PersistentPool::Slot* slot = pool.persistent.Find(handle);
  if (!slot) return pool.Find(handle) != nullptr;
  if (--slot->references > 0) return false;
  pool.persistent.Free(PositionOf(handle));
  return true;
}

vStatus vRenderMatrix::Set(Handle handle, const vMatrix44d& matrix) {
  Pool& pool = GetPool();
  if (PersistentPool::Slot* slot = pool.persistent.Find(handle)) {
    slot->matrix = matrix;
    slot->changeStamp = ++pool.changeCounter;
    return kStatusOk;
  }
  vMatrix44d* stored = pool.Find(handle);
  if (!stored) return kStatusFail;
  *stored = matrix;
  return kStatusOk;
}

const vMatrix44d& vRenderMatrix::Get(Handle handle) {
  const vMatrix44d* stored = GetPool().Find(handle);
  return stored ? *stored : vMatrix44d::kIdentity;
}

void vRenderMatrix::GetByIndex(uint32_t index, vMatrix44d& matrix) {
  PersistentPool& pool = GetPool().persistent;
  matrix = index - 1 < pool.SlotCount() ? pool.At(index - 1).matrix : vMatrix44d::kIdentity;
}

vStatus vRenderMatrix::GetInverse(Handle handle, vMatrix44d& inverse) {
  const vMatrix44d* stored = GetPool().Find(handle);
  if (stored)
    ComputeInverseAffine(*stored, inverse);
  else
    inverse = vMatrix44d::kIdentity;
  return ToStatus(stored || IsIdentity(handle));
}

vStatus vRenderMatrix::GetInverse(Handle handle, vMatrix44f& inverse) {
  return GetAsFloat(GetInverse, handle, inverse);
}

vStatus vRenderMatrix::GetInverseTranspose(Handle handle, vMatrix44d& inverse) {
  const vStatus status = GetInverse(handle, inverse);
  inverse = inverse.Transposed();
  return status;
}

vStatus vRenderMatrix::GetInverseTranspose(Handle handle, vMatrix44f& inverse) {
  return GetAsFloat(GetInverseTranspose, handle, inverse);
}

uint32_t vRenderMatrix::GetMatrixNumber() { return GetPool().persistent.SlotCount(); }

uint32_t vRenderMatrix::GetUID(Handle handle) {
  const PersistentPool::Slot* slot = GetPool().persistent.Find(handle);
  return slot ? slot->changeStamp : 0;
}

void vRenderMatrix::NextFrame() {
  Pool& pool = GetPool();
  pool.frameGeneration = NextGeneration(pool.frameGeneration);
  pool.volatiles.Clear();
}
