#include "core/vStreamBuffer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "SharedPages.h"
#include "graphics/vBackendManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vImmortal.h"

namespace {

/// Larger data has a buffer of its own: sharing would save it little, and it would leave large gaps in pages.
constexpr uint64_t kMaxSharedSize = SharedPages::kPageBytes / 16;

}  // namespace

/// The shared buffers of one back-end: one for each buffer type and element size, so that every offset in one is a
/// multiple of its element size. The draws of one material bind the same buffers whatever their meshes, and are merged.
struct vStreamBuffer::SharedStorage {
  struct Kind {
    vBuffer::Type type;
    uint32_t elementSize;

    auto operator<=>(const Kind&) const = default;
  };

  std::map<Kind, SharedPages> buffers;
  uint64_t chunkCount = 0;

  SharedPages& For(Kind kind) { return buffers.try_emplace(kind, kind.type, kind.elementSize).first->second; }
};

namespace {

/// Hands out the shared storage of the running back-end. One of an earlier back-end lasts until its last chunk is
/// freed, since the buffers it names are gone, but its books are still read. Any thread.
class SharedStorages {
 public:
  using Storage = vStreamBuffer::SharedStorage;

  static SharedStorages& Get() {
    static ZUN::vImmortal<SharedStorages> s_storages;
    return *s_storages;
  }

  /// Null if the data could not be placed.
  Storage* Alloc(Storage::Kind kind, uint64_t size, handletd<vBuffer>& buffer, uint32_t& offset) {
    // Between back-ends, the pages of the one that ended would take the data into a buffer that is gone.
    if (!vRasterizerManager::GetInstance()) return nullptr;
    const std::scoped_lock lock(m_mutex);
    if (!m_current) m_current = std::make_unique<Storage>();
    SharedPages& pages = m_current->For(kind);
    const std::optional<uint32_t> place = pages.Alloc(size);
    if (!place) return nullptr;
    ++m_current->chunkCount;
    buffer = pages.GetBuffer();
    offset = *place;
    return m_current.get();
  }

  /// A chunk of the running back-end's storage keeps its room until the next commit has been made: draws recorded
  /// before the free still read it there, and the uploads of a stream that took its room would run ahead of them.
  void Free(Storage& storage, Storage::Kind kind, uint32_t offset) {
    // Any count read after those draws were recorded will do: they are in the next commit at the latest.
    const uint64_t commits = vGraphicsCore::GetCommitCount();
    const std::scoped_lock lock(m_mutex);
    if (&storage == m_current.get()) {
      m_freed.push_back({.kind = kind, .offset = offset, .commits = commits});
    } else {
      Release(storage, kind, offset);
    }
  }

 private:
  /// A chunk of the current storage that was freed when the back-end had made `commits` commits.
  struct Freed {
    Storage::Kind kind;
    uint32_t offset;
    uint64_t commits;
  };

  SharedStorages() {
    vBackendManager::RegisterCallback([this] { OnBackendStarted(); });
    vBackendManager::RegisterCommitCallback([this] { OnCommitted(); });
  }
  friend class ZUN::vImmortal<SharedStorages>;

  void Release(Storage& storage, Storage::Kind kind, uint32_t offset) {
    storage.For(kind).Free(offset);
    if (--storage.chunkCount != 0 || &storage == m_current.get()) return;
    std::erase_if(m_earlier, [&](const std::unique_ptr<Storage>& earlier) { return earlier.get() == &storage; });
  }

  /// Those freed before the last `commits`.
  void ReleaseFreed(uint64_t commits) {
    const auto due = std::ranges::find_if(m_freed, [&](const Freed& freed) { return freed.commits >= commits; });
    for (const Freed& freed : std::span(m_freed.begin(), due)) Release(*m_current, freed.kind, freed.offset);
    m_freed.erase(m_freed.begin(), due);
  }

  void OnCommitted() {
    const uint64_t commits = vGraphicsCore::GetCommitCount();
    const std::scoped_lock lock(m_mutex);
    if (!m_freed.empty()) ReleaseFreed(commits);
  }

  void OnBackendStarted() {
    const std::scoped_lock lock(m_mutex);
    // The back-end that they were freed under has gone, and nothing draws from them.
    ReleaseFreed(UINT64_MAX);
    if (m_current && m_current->chunkCount != 0) m_earlier.push_back(std::move(m_current));
    m_current.reset();
  }

  std::mutex m_mutex;
  std::unique_ptr<Storage> m_current;
  std::vector<std::unique_ptr<Storage>> m_earlier;
  std::vector<Freed> m_freed;  // oldest first
};

bool IsShareable(uint64_t size, const vStreamBuffer::Usage& usage) {
  const bool isGeometry = usage.type == vBuffer::Type::Vertex || usage.type == vBuffer::Type::Index;
  return isGeometry && usage.memory != EMemoryType::Volatile && usage.elementSize != 0 && size != 0 &&
         size <= kMaxSharedSize && size % usage.elementSize == 0;
}

/// UpdateBuffer would take disposable data over; the stream frees it instead.
EMemoryType AsCopied(EMemoryType memory) { return memory == EMemoryType::Disposable ? EMemoryType::Static : memory; }

}  // namespace

vStreamBuffer::~vStreamBuffer() { Delete(); }

bool vStreamBuffer::Upload(std::span<const std::byte> data, vDirtyRange dirty, const Usage& usage) {
  const auto size = static_cast<uint32_t>(data.size());
  const bool isPlaced = m_handle && size == m_size && (m_storage || usage.memory != EMemoryType::Disposable);
  if (isPlaced) {
    // Disposable data is sent whole.
    if (usage.memory == EMemoryType::Disposable) dirty = {};
    const auto toOffset = [&](uint64_t element) {
      return static_cast<uint32_t>(std::min<uint64_t>(element * usage.elementSize, size));
    };
    const uint32_t begin = dirty.IsEmpty() ? 0 : toOffset(dirty.first);
    const uint32_t end = dirty.IsEmpty() ? size : toOffset(dirty.end);
    if (begin < end) {
      vGraphicsCore::UpdateBuffer(nullptr, m_handle, &data[begin], m_offset + begin, end - begin,
                                  AsCopied(usage.memory));
    }
    return true;
  }

  if (m_handle && !m_storage) {
    // Its own buffer keeps its handle, which hosts may hold.
    vGraphicsCore::ResizeBuffer(nullptr, m_handle, data.data(), size, usage.memory);
  } else {
    Delete();
    if (!_Share(data, usage)) _CreateOwn(data, usage);
  }
  m_size = size;
  return static_cast<bool>(m_handle);
}

void vStreamBuffer::Delete() {
  if (m_storage) {
    SharedStorages::Get().Free(*m_storage, {m_type, m_elementSize}, m_offset);
  } else if (m_handle) {
    vGraphicsCore::DeleteBuffer(nullptr, m_handle);
  }
  m_handle = {};
  m_storage = nullptr;
  m_offset = m_size = m_elementSize = 0;
}

bool vStreamBuffer::_Share(std::span<const std::byte> data, const Usage& usage) {
  if (!IsShareable(data.size(), usage)) return false;
  m_storage = SharedStorages::Get().Alloc({usage.type, usage.elementSize}, data.size(), m_handle, m_offset);
  if (!m_storage) return false;

  m_type = usage.type;
  m_elementSize = usage.elementSize;
  vGraphicsCore::UpdateBuffer(nullptr, m_handle, data.data(), m_offset, static_cast<uint32_t>(data.size()),
                              AsCopied(usage.memory));
  return true;
}

bool vStreamBuffer::_CreateOwn(std::span<const std::byte> data, const Usage& usage) {
  const auto size = static_cast<uint32_t>(data.size());
  const vBuffer::Desc desc{.size = size, .type = usage.type, .initialData = data.data(), .initialDataSize = size};
  vGraphicsCore::CreateBuffer(nullptr, desc, &m_handle, usage.memory);
  m_elementSize = usage.elementSize;
  return static_cast<bool>(m_handle);
}
