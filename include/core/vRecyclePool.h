#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "kernel/vArray.h"

template <class T>
class vRecyclePool;

/// The part of a vRecyclePool that does not depend on its elements' type.
class vRecyclePoolBase {
 public:
  /// Destroys the element and frees its index. An index that the pool never gave out is ignored.
  virtual void Release(uint32_t index) = 0;

 protected:
  ~vRecyclePoolBase() = default;
};

/// A counted reference to an element of a vRecyclePool; the last one destroys the element and frees its place.
/// It must be gone before the pool is cleared. Frame thread only.
template <class T>
class vRecyclePoolRef {
 public:
  using RelocatableType = vRecyclePoolRef;

  vRecyclePoolRef() = default;
  vRecyclePoolRef(const vRecyclePoolRef& other) : m_target(other.m_target) {
    if (m_target.counter) ++*m_target.counter;
  }
  vRecyclePoolRef(vRecyclePoolRef&& other) noexcept : m_target(std::exchange(other.m_target, {})) {}
  vRecyclePoolRef& operator=(vRecyclePoolRef other) noexcept {
    std::swap(m_target, other.m_target);
    return *this;
  }
  ~vRecyclePoolRef() {
    if (m_target.counter && --*m_target.counter == 0) m_target.pool->Release(m_target.index);
  }

  T* Get() const { return m_target.element; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  uint32_t GetIndex() const { return m_target.index; }
  bool operator==(const vRecyclePoolRef& other) const { return Get() == other.Get(); }

 private:
  friend class vRecyclePool<T>;

  struct Target {
    vRecyclePoolBase* pool = nullptr;
    uint32_t* counter = nullptr;
    T* element = nullptr;
    uint32_t index = 0;
  };

  explicit vRecyclePoolRef(const Target& target) : m_target(target) { ++*m_target.counter; }

  Target m_target;
};

/// Keeps the memory of records that every frame needs anew. Elements never move, and the place that was freed last is
/// used first. Frame thread only.
template <class T>
class vRecyclePool final : public vRecyclePoolBase {
 public:
  vRecyclePool() = default;
  ~vRecyclePool() { Clear(); }
  vRecyclePool(const vRecyclePool&) = delete;
  vRecyclePool& operator=(const vRecyclePool&) = delete;

  /// A newly constructed element; an empty reference when memory is exhausted.
  vRecyclePoolRef<T> Acquire() {
    if (m_freeIndices.IsEmpty() && !_Grow()) return {};
    const uint32_t index = m_freeIndices.Last();
    m_freeIndices.RemoveLast();
    Block& block = *m_blocks[index];
    return vRecyclePoolRef<T>({this, &block.counter, ::new (&block.element) T(), index});
  }

  void Release(uint32_t index) override {
    if (index >= m_blocks.Count()) return;
    m_blocks[index]->element.~T();
    m_freeIndices.Append(index);
  }

  /// Destroys the elements that are still in use, and frees all memory.
  void Clear() {
    for (const std::unique_ptr<Block>& block : m_blocks)
      if (block->counter != 0) block->element.~T();
    m_blocks.Clear();
    m_freeIndices.Clear();
  }

 private:
  struct Block {
    Block() {}
    ~Block() {}

    uint32_t counter = 0;
    union {
      T element;  // alive while the counter is not 0
    };
  };

  bool _Grow() {
    const uint32_t index = m_blocks.Count();
    std::unique_ptr<Block> block(new (std::nothrow) Block);
    // Room for every index, so that Release cannot fail.
    return block && m_freeIndices.EnsureCapacity(index + 1) && m_blocks.Append(std::move(block)) &&
           m_freeIndices.Append(index);
  }

  vArray<std::unique_ptr<Block>> m_blocks;
  vArray<uint32_t> m_freeIndices;
};
