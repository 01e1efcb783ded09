// The bodies of vArray.h.

template <class T>
vArray<T>& vArray<T>::operator=(const vArray& other) {
  if (this == &other) return *this;
  const uint32_t count = other.m_count;
  if (count == 0 || count > m_capacity || m_capacity > uint64_t{count} * 2) {
    _FreeStorage();
    _CopyFrom(other.m_data, count);
    return *this;
  }
  const uint32_t common = count < m_count ? count : m_count;
  for (uint32_t i = 0; i < common; ++i) m_data[i] = other.m_data[i];
  _Truncate(common);
  _CopyConstructRange(End(), other.m_data + common, other.End());
  m_count = count;
  return *this;
}

template <class T>
vArray<T>& vArray<T>::operator=(vArray&& other) noexcept {
  if (this == &other) return *this;
  const vArray previous(std::move(*this));  // destroyed last: it may own `other`
  m_allocator = std::exchange(other.m_allocator, nullptr);
  _TakeStorage(other);
  return *this;
}

template <class T>
template <class Value>
const T* vArray<T>::Find(const Value& value) const {
  for (const T& element : *this)
    if (element == value) return &element;
  return nullptr;
}

template <class T>
template <class... Arguments>
inline T* vArray<T>::Emplace(Arguments&&... arguments) {
  const uint32_t count = m_count;
  if (count == m_capacity) [[unlikely]] {
    // Passing a copy lets the caller keep a plain value in a register.
    if constexpr (std::is_scalar_v<T>)
      return _GrowAndEmplace(T(std::forward<Arguments>(arguments)...));
    else
      return _GrowAndEmplace(std::forward<Arguments>(arguments)...);
  }
  T* element = ::new (static_cast<void*>(m_data + count)) T(std::forward<Arguments>(arguments)...);
  m_count = count + 1;
  return element;
}

template <class T>
template <class... Arguments>
T* vArray<T>::_GrowAndEmplace(Arguments&&... arguments) {
  const uint32_t capacity = _GrownCapacity(uint64_t{m_count} + 1);
  T* block = _Allocate(capacity);
  if (!block) return nullptr;
  // Constructed first, since the arguments may lie in the old storage.
  T* element = ::new (static_cast<void*>(block + m_count)) T(std::forward<Arguments>(arguments)...);
  _MoveTo(block, capacity, m_count, 1);
  return element;
}

template <class T>
bool vArray<T>::Insert(const T* position, T&& value) {
  const auto index = static_cast<uint32_t>(position - m_data);
  if (!Append(std::move(value))) return false;
  if (index + 1 == m_count) return true;
  T inserted(std::move(Last()));
  Last().~T();
  ZUN::Relocate(m_data + index + 1, m_data + index, m_count - 1 - index);
  ::new (static_cast<void*>(m_data + index)) T(std::move(inserted));
  return true;
}

template <class T>
bool vArray<T>::InsertRange(const T* position, const T* first, const T* last) {
  const auto index = static_cast<uint32_t>(position - m_data);
  const uint64_t count = (reinterpret_cast<uintptr_t>(last) - reinterpret_cast<uintptr_t>(first)) / sizeof(T);
  if (!_OpenGap(index, count)) return false;
  if (first)
    _CopyConstructRange(m_data + index, first, last);
  else
    _FillConstructRange(m_data + index, m_data + index + count);
  return true;
}

template <class T>
bool vArray<T>::Resize(uint32_t count) {
  if (count > m_capacity ? !SetCapacity(count) : !m_data) return false;
  if (count < m_count) _Truncate(count);
  _FillConstructRange(End(), m_data + count);
  m_count = count;
  return true;
}

template <class T>
bool vArray<T>::ResizeUninitialized(uint32_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count > m_capacity ? !SetCapacity(count) : !m_data) return false;
  m_count = count;
  return true;
}

template <class T>
bool vArray<T>::SetCapacity(uint32_t capacity) {
  if (capacity == 0) {
    _FreeStorage();
    return true;
  }
  T* block = _Allocate(capacity);
  if (!block) return false;
  if (capacity < m_count) _Truncate(capacity);
  _MoveTo(block, capacity, m_count, 0);
  return true;
}

template <class T>
void vArray<T>::Remove(const T* element) {
  T* hole = m_data + (element - m_data);
  [[maybe_unused]] const T removed(std::move(*hole));  // destroyed once the array is whole again
  hole->~T();
  ZUN::Relocate(hole, hole + 1, End() - hole - 1);
  --m_count;
}

template <class T>
void vArray<T>::RemoveSwap(const T* element) {
  T* hole = m_data + (element - m_data);
  [[maybe_unused]] const T removed(std::move(*hole));
  hole->~T();
  --m_count;
  ZUN::Relocate(hole, End(), 1);
}

template <class T>
bool vArray<T>::operator==(const vArray& other) const {
  if (m_count != other.m_count) return false;
  for (uint32_t i = 0; i < m_count; ++i)
    if (!(m_data[i] == other.m_data[i])) return false;
  return true;
}

template <class T>
void vArray<T>::_CopyConstructRange(T* destination, const T* first, const T* last) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    if (first != last) std::memcpy(static_cast<void*>(destination), first, (last - first) * sizeof(T));
  } else {
    for (; first != last; ++first, ++destination) ::new (static_cast<void*>(destination)) T(*first);
  }
}

template <class T>
T* vArray<T>::_Allocate(uint64_t capacity) const {
  constexpr size_t kMinimumAlignment = 8;
  if (capacity > _MaxCount() || capacity == UINT32_MAX) return nullptr;
  const size_t alignment = alignof(T) > kMinimumAlignment ? alignof(T) : kMinimumAlignment;
  return static_cast<T*>(_Allocator()->Allocate(capacity * sizeof(T), alignment));
}

template <class T>
uint32_t vArray<T>::_GrownCapacity(uint64_t needed) const {
  if (needed > _MaxCount()) return UINT32_MAX;
  const uint64_t grown = uint64_t{m_capacity} + m_capacity / 2;
  return static_cast<uint32_t>(grown > needed && grown < _MaxCount() ? grown : needed);
}

template <class T>
bool vArray<T>::_OpenGap(uint32_t index, uint64_t size) {
  if (m_count + size > m_capacity) {
    const uint32_t capacity = _GrownCapacity(m_count + size);
    T* block = _Allocate(capacity);
    if (block) _MoveTo(block, capacity, index, static_cast<uint32_t>(size));
    return block != nullptr;
  }
  if (!m_data) return false;
  ZUN::Relocate(m_data + index + size, m_data + index, m_count - index);
  m_count += static_cast<uint32_t>(size);
  return true;
}

template <class T>
void vArray<T>::_MoveTo(T* block, uint32_t capacity, uint32_t index, uint32_t gap) {
  if (m_data) {
    ZUN::Relocate(block, m_data, index);
    ZUN::Relocate(block + index + gap, m_data + index, m_count - index);
    _Allocator()->Free(m_data);
  }
  m_data = block;
  m_count += gap;
  m_capacity = capacity;
}

template <class T>
void vArray<T>::_CopyFrom(const T* first, uint32_t count) {
  m_data = count ? _Allocate(count) : nullptr;
  if (!m_data) return;
  _CopyConstructRange(m_data, first, first + count);
  m_count = m_capacity = count;
}

template <class T>
void vArray<T>::_TakeStorage(vArray& other) {
  m_data = std::exchange(other.m_data, nullptr);
  m_count = std::exchange(other.m_count, 0);
  m_capacity = std::exchange(other.m_capacity, 0);
}

template <class T>
void vArray<T>::_Truncate(uint32_t count) {
  assert(count <= m_count);
  T* const last = End();
  m_count = count;
  _DestroyRange(End(), last);
}

// The array is empty before its elements go, so their destructors may look at it.
template <class T>
void vArray<T>::_FreeStorage() {
  T* const block = std::exchange(m_data, nullptr);
  const uint32_t count = std::exchange(m_count, 0);
  m_capacity = 0;
  if (!block) return;
  _DestroyRange(block, block + count);
  _Allocator()->Free(block);
}
