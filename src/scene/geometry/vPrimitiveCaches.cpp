/*
 * Shares meshes and ray tracing structures between primitives: equal descriptions get one
 * reference-counted back-end object. The free functions forward to one of two caches, both made
 * from the same template, whose kind supplies hashing, equality, creation and deletion. A cache
 * keeps its entries by description and has a second index from handle to entry, for callers that
 * hold only a handle. One mutex per cache guards both maps and stays locked through creation and
 * deletion, so threads that ask for the same description get the same object.
 */
#include "vPrimitiveCaches.h"

#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "graphics/vGraphicsCore.h"
#include "kernel/MurmurHash3.h"
#include "kernel/vImmortal.h"
#include "vFlatMap.h"

namespace {

struct MeshKind {
  using Desc = vRstMesh::Desc;
  using Handle = handletd<vRstMesh>;

  // The description has no padding, and is whole words: a word at a time is several times faster than bytes, and
  // every primitive's preparation hashes one.
  size_t operator()(const Desc& desc) const {
    static_assert(sizeof(Desc) % sizeof(uint64_t) == 0);
    std::array<uint64_t, sizeof(Desc) / sizeof(uint64_t)> words;
    std::memcpy(words.data(), &desc, sizeof desc);
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    uint64_t hash = 0;
    // The rotation makes the order of the words matter. A product carries changes only towards
    // higher bits, which is why the return folds the upper bits back down.
    for (const uint64_t word : words) hash = (std::rotl(hash, 23) ^ word) * kGoldenRatio;
    return hash ^ (hash >> 29);
  }
  // All bytes count, unused vertex buffer slots included, so those need the same defined values
  // for equal meshes to match.
  bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof a) == 0; }

  static void Create(const Desc& desc, Handle* out) { vGraphicsCore::CreateMesh(nullptr, desc, out); }
  static void Delete(Handle mesh) { vGraphicsCore::DeleteMesh(nullptr, mesh); }
};

struct BLASKind {
  using Desc = vRTMesh::Desc;
  using Handle = handletd<vBLAS>;

  // The description has padding, so only what tells triangles apart is hashed.
  size_t operator()(const Desc& desc) const {
    const vBLAS::Desc triangles = GetTriangles(desc);
    // Stride, vertex format and index width are not hashed; descriptions that differ only there
    // get one hash value and are left to the equality operator.
    const uint32_t words[] = {triangles.vertexBuffer.value, triangles.vertexOffset, triangles.vertexCount,
                              triangles.indexBuffer.value,  triangles.indexOffset,  triangles.indexCount};
    return ZUN::MurmurHash3_x86_32(words, sizeof words, 0);
  }
  bool operator()(const Desc& a, const Desc& b) const { return a == b; }

  static void Create(const Desc& desc, Handle* out) { vGraphicsCore::CreateBLAS(nullptr, GetTriangles(desc), out); }
  static void Delete(Handle blas) { vGraphicsCore::DeleteBLAS(nullptr, blas); }

  static vBLAS::Desc GetTriangles(const Desc& desc) {
    // Descriptions without a usable position give empty triangles, and so all hash alike.
    if (desc.positionIndex >= desc.attributes.size()) return {};
    const vRTMesh::Attribute& position = desc.attributes[desc.positionIndex];
    return {.vertexOffset = position.offset,
            .vertexStride = position.stride,
            .indexOffset = desc.indexBuffer.offset,
            .vertexCount = position.vertexCount,
            .indexCount = desc.indexBuffer.indexCount,
            .vertexFormat = position.format,
            .indices32Bit = desc.indexBuffer.is32Bit,
            .vertexBuffer = position.buffer,
            .indexBuffer = desc.indexBuffer.buffer};
  }
};

/// One counted back-end object for each distinct description. `Kind` hashes and compares those, and makes the objects.
template <class Kind>
class SharedObjects {
 public:
  using Desc = typename Kind::Desc;
  using Handle = typename Kind::Handle;

  // Immortal, because primitives that static objects hold still release here when they die.
  static SharedObjects& Get() {
    static ZUN::vImmortal<SharedObjects> s_objects;
    return *s_objects;
  }

  Handle Acquire(const Desc& desc, bool create) {
    const std::scoped_lock lock(m_mutex);
    auto entry = m_byDesc.find(desc);
    if (entry == m_byDesc.end()) {
      Handle handle;
      if (create) Kind::Create(desc, &handle);
      // Neither a failed creation nor a look-up that may not create leaves an entry, so a later
      // call can try again.
      if (!handle) return {};
      entry = m_byDesc.emplace(desc, Record{handle}).first;
      // The pointer leads into a node of the map, which rehashing does not move. The count is
      // still zero here and becomes one below.
      m_byHandle[handle.value] = &*entry;
    }
    ++entry->second.references;
    return entry->second.handle;
  }

  void AddRef(Handle handle) {
    const std::scoped_lock lock(m_mutex);
    if (Entry* entry = Find(handle)) ++entry->second.references;
  }

  void Release(Handle handle) {
    if (!handle) return;
    const std::scoped_lock lock(m_mutex);
    if (m_byHandle.empty()) return;  // torn down, and the handle with it

    if (Entry* entry = Find(handle)) {
      if (--entry->second.references != 0) return;
      // Both maps drop the object before it is deleted, under the same lock, so no Acquire can
      // return a dying handle.
      m_byHandle.erase(handle.value);
      m_byDesc.erase(m_byDesc.find(entry->first));
    }
    Kind::Delete(handle);
  }

  // The result points into the entry and outlives the lock, so the caller must hold a counted
  // reference while using it. An unknown handle yields an empty description.
  const Desc& GetDesc(Handle handle) {
    static const Desc s_none;
    const std::scoped_lock lock(m_mutex);
    const Entry* entry = Find(handle);
    return entry ? entry->first : s_none;
  }

  void DeleteAll() {
    const std::scoped_lock lock(m_mutex);
    // With both maps emptied, a later Release returns early, so primitives that die after this do
    // not delete their objects a second time.
    for (const auto& [desc, record] : std::exchange(m_byDesc, {})) Kind::Delete(record.handle);
    m_byHandle = {};
  }

 private:
  struct Record {
    Handle handle;
    uint32_t references = 0;
  };
  using Entry = std::pair<const Desc, Record>;

  Entry* Find(Handle handle) {
    const auto found = m_byHandle.find(handle.value);
    return found != m_byHandle.end() ? found->second : nullptr;
  }

  std::mutex m_mutex;
  std::unordered_map<Desc, Record, Kind, Kind> m_byDesc;  // its entries never move
  vFlatMap<uint32_t, Entry*> m_byHandle;
};

using Meshes = SharedObjects<MeshKind>;
using Structures = SharedObjects<BLASKind>;

}  // namespace

handletd<vRstMesh> FindMesh(const vRstMesh::Desc& desc) { return Meshes::Get().Acquire(desc, /*create=*/false); }

handletd<vRstMesh> AcquireMesh(const vRstMesh::Desc& desc) { return Meshes::Get().Acquire(desc, /*create=*/true); }

handletd<vRstMesh> AcquireMesh(const vRstMesh::Desc& desc, bool create) { return Meshes::Get().Acquire(desc, create); }

void ReleaseMesh(handletd<vRstMesh> mesh) { Meshes::Get().Release(mesh); }

handletd<vBLAS> AcquireBLAS(const vRTMesh::Desc& desc) { return Structures::Get().Acquire(desc, /*create=*/true); }

void AddRefBLAS(handletd<vBLAS> blas) { Structures::Get().AddRef(blas); }

void ReleaseBLAS(handletd<vBLAS> blas) { Structures::Get().Release(blas); }

const vRTMesh::Desc& GetBLASDesc(handletd<vBLAS> blas) { return Structures::Get().GetDesc(blas); }

void DestroyPrimitiveCaches() {
  Structures::Get().DeleteAll();
  Meshes::Get().DeleteAll();
}
