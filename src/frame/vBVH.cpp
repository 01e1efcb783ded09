/*
 * Keeps a set of ray tracing instances and builds from it a top-level structure plus two buffers
 * that describe the geometry of each instance. Instances come from two sources: lists handed in
 * whole, and entries that an OTIHandle adds and withdraws one by one. Changes are stored and mark
 * the set dirty; Execute then rebuilds the instance data, records the builds into the frame's
 * batch and, after some frames without a change, compacts the result. The instance array, the
 * buffer places and the test for movement all rely on one walking order over both sources.
 */
#include "frame/vBVH.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "core/vVertexSemantics.h"
#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "graphics/vGraphicsCore.h"
#include "kernel/vProfiler.h"
#include "scene/vRenderMatrix.h"
#include "vPrimitiveCaches.h"

// The vBVH holds entries by shared pointer and a handle holds a weak one, so a handle that
// outlives the vBVH finds nothing to lock and does nothing.
struct vBVH::ObservedEntry {
  TLASDesc desc;
  uint32_t index = 0;     // while the entry is free, that of the next free one
  vBVH* owner = nullptr;  // null while it is free
};

namespace {

/// In the order of ObjectFormat::slots.
const char* const kSemantics[] = {
    vVertexSemantic::kPosition,  vVertexSemantic::kNormal,   vVertexSemantic::kTangent,      vVertexSemantic::kBinormal,
    vVertexSemantic::kTexCoord0, vVertexSemantic::kLegacyUV, vVertexSemantic::kLightMapCoord};

std::array<float, 16> ReadMatrix(handletd<vRenderMatrix> handle) {
  ZUN::vMatrix44f matrix;
  vRenderMatrix::Get(handle, matrix);
  return std::bit_cast<std::array<float, 16>>(matrix);
}

}  // namespace

vBVH::OTIHandle& vBVH::OTIHandle::operator=(OTIHandle&& other) noexcept {
  // Without this check a self-move would withdraw the handle's own instance.
  if (this == &other) return *this;
  Reset();
  m_entry = std::move(other.m_entry);
  return *this;
}

void vBVH::OTIHandle::Reset() {
  // Clearing m_entry first makes a second Reset harmless, and the local shared pointer keeps the
  // entry alive through the call.
  const std::shared_ptr<ObservedEntry> entry = std::exchange(m_entry, {}).lock();
  if (entry && entry->owner) entry->owner->_StopObserving(*entry);
}

template <class Visit>
void vBVH::_ForEachInstance(Visit visit) const {
  for (const TLASDesc& desc : m_builtDescs) visit(desc);
  for (const auto& entry : m_observed) {
    // A free entry still carries its last description, whose reference has already been given
    // back, so it must not be visited.
    if (entry->owner) visit(entry->desc);
  }
}

vBVH::vBVH(const vBVH& other) { *this = other; }

vBVH& vBVH::operator=(const vBVH& other) {
  if (this == &other) return *this;
  _Release();
  m_pendingBLAS = other.m_pendingBLAS;
  m_addedDescs = other.m_addedDescs;
  m_builtDescs = other.m_builtDescs;
  // Only built and observed descriptions hold references to bottom-level structures; pending and
  // added ones hold none until RebuildTLAS takes them.
  for (const TLASDesc& desc : m_builtDescs) AddRefBLAS(desc.blas);
  for (const auto& entry : other.m_observed) {
    // The handles stay with the source, so the copy's entries have none and last until _Release.
    if (entry->owner) _Observe(entry->desc);
  }
  m_addedChanged = other.m_addedChanged;
  m_isDirty = true;
  return *this;
}

vBVH::~vBVH() { _Release(); }

void vBVH::_Release() {
  // References are given back while the lists still name them; the free list is reset below
  // because its indices point into the cleared array.
  _ForEachInstance([](const TLASDesc& desc) { ReleaseBLAS(desc.blas); });
  m_builtDescs.Clear();
  m_observed.clear();
  m_firstFreeEntry = kNoEntry;
  m_instances.clear();
  vGraphicsCore::DeleteTLAS(nullptr, std::exchange(m_tlas, {}));
  vGraphicsCore::DeleteBuffer(nullptr, std::exchange(m_objectDescBuffer, {}));
  vGraphicsCore::DeleteBuffer(nullptr, std::exchange(m_objectFormatBuffer, {}));
}

void vBVH::AddBlasDesc(handletd<vBLAS> blas) { m_pendingBLAS.Append(blas); }

void vBVH::AddBlasDescArray(const vArray<handletd<vBLAS>>& structures) {
  m_pendingBLAS.AppendRange(structures.Data(), structures.Count());
}

void vBVH::SetBlasDesc(const vArray<handletd<vBLAS>>& structures) { m_pendingBLAS = structures; }

void vBVH::AddTlasDesc(const TLASDesc& desc) {
  // The added list becomes the whole built list at the next rebuild: with A and B built, adding C
  // alone leaves only C. Observed entries are not affected.
  m_addedDescs.Append(desc);
  m_isDirty = m_addedChanged = true;
}

void vBVH::AddTlasDescArray(const vArray<TLASDesc>& descs) {
  for (const TLASDesc& desc : descs) AddTlasDesc(desc);
}

void vBVH::SetTlasDesc(const vArray<TLASDesc>& descs) {
  m_addedDescs = descs;
  m_isDirty = m_addedChanged = true;
}

void vBVH::AddTlasDesc(OTIHandle& handle, const TLASDesc& desc) {
  // An unchanged description returns before anything is marked dirty, so repeating the call each
  // frame costs no rebuild.
  if (const auto entry = handle.m_entry.lock(); entry && entry->owner == this && entry->desc == desc) return;
  // The new entry comes first: the old one may hold the last reference to the same bottom-level structure.
  const std::shared_ptr<ObservedEntry> entry = _Observe(desc);
  handle.Reset();
  handle.m_entry = entry;
}

// Reuses the first free entry or appends a new one. Free entries form a list through their index
// field: if 2 is first and its index says 5, this takes 2 and leaves 5 as the first. The index
// must be read before the entry is overwritten.
std::shared_ptr<vBVH::ObservedEntry> vBVH::_Observe(const TLASDesc& desc) {
  uint32_t index = m_firstFreeEntry;
  if (index == kNoEntry) {
    index = static_cast<uint32_t>(m_observed.size());
    m_observed.push_back(std::make_shared<ObservedEntry>());
  } else {
    m_firstFreeEntry = m_observed[index]->index;
  }
  *m_observed[index] = {desc, index, this};
  AddRefBLAS(desc.blas);
  m_isDirty = true;
  return m_observed[index];
}

void vBVH::_StopObserving(ObservedEntry& entry) {
  ReleaseBLAS(entry.desc.blas);
  entry.owner = nullptr;
  // One swap pushes the entry onto the free list: freeing entry 2 while 5 is first stores 5 in the
  // entry and makes 2 the first.
  std::swap(entry.index, m_firstFreeEntry);
  m_isDirty = true;
}

void vBVH::Execute(const vExecuteContext& context) {
  VRENDER_PROFILE_SCOPE("vBVHSystem::Execute");
  // The short circuit matters: _HasMoved walks m_instances in step with the descriptions, and the
  // two match in number only while the set is not dirty.
  m_isDirty = m_isDirty || _HasMoved();
  if (m_isDirty) RebuildTLAS();

  vPushContext* frame = context.pushContext;
  // Without a push context nothing can be recorded; a dirty set stays dirty and is rebuilt by the
  // next call.
  if (!frame) return;
  // Bottom-level builds are recorded before the top-level build that refers to them.
  if (!m_pendingBLAS.IsEmpty()) {
    vGraphicsCore::BuildAccelerationStructure(frame->renderBatch, frame->NextCommandId(), m_pendingBLAS.Data(),
                                              m_pendingBLAS.Count(), true);
    m_pendingBLAS.Clear();
  }

  // The decrement comes last, so an empty set does not count down. From 3, the frame of the
  // rebuild leaves 2, the next 1, and the third compacts; a rebuild in between starts the count
  // again.
  const bool compact = m_compactionCountdown != 0 && !IsEmpty() && --m_compactionCountdown == 0;
  if (!m_isDirty && !compact) return;
  _Build(*frame, compact);
  _CreateObjectBuffers();
  m_isDirty = false;
}

/// A node that moves keeps its matrix handle, so its description says nothing.
bool vBVH::_HasMoved() const {
  bool hasMoved = false;
  auto built = m_instances.begin();
  _ForEachInstance([&](const TLASDesc& desc) {
    const std::array<float, 16> matrix = ReadMatrix(desc.matrix);
    hasMoved |= std::memcmp(&matrix, &(built++)->matrix, sizeof matrix) != 0;  // as bytes, or a NaN would never rest
  });
  return hasMoved;
}

void vBVH::RebuildTLAS() {
  if (std::exchange(m_addedChanged, false)) {
    // References to the new list are taken before those to the old are dropped, so a structure in
    // both never loses its last one.
    for (const TLASDesc& desc : m_addedDescs) AddRefBLAS(desc.blas);
    for (const TLASDesc& desc : m_builtDescs) ReleaseBLAS(desc.blas);
    std::swap(m_builtDescs, m_addedDescs);
    m_addedDescs.Clear();
  }

  m_instances.clear();
  m_bufferHandles.clear();
  m_bufferOffsets.clear();
  m_objectFormats.clear();
  _ForEachInstance([&](const TLASDesc& desc) {
    m_instances.push_back({.matrix = ReadMatrix(desc.matrix), .hitGroup = desc.hitGroup, .blas = desc.blas});
    _AddBufferEntry(desc);
  });

  vGraphicsCore::DeleteTLAS(nullptr, m_tlas);
  vGraphicsCore::CreateTLAS(nullptr, {static_cast<uint32_t>(m_instances.size())}, &m_tlas);
  m_compactionCountdown = kFramesUntilCompaction;
}

// Place 0 holds the constant buffer handle once for all instances. Each instance then adds its
// index buffer and kAttributePlaces attribute places, so the index buffer of instance i is at 1 +
// i * (1 + kAttributePlaces).
void vBVH::_AddBufferEntry(const TLASDesc& desc) {
  if (m_bufferHandles.empty()) {
    m_bufferHandles.push_back(vGraphicsCore::GetCBHandle());
    m_bufferOffsets.push_back(0);
  }
  const vRTMesh::Desc& mesh = GetBLASDesc(desc.blas);
  m_bufferHandles.push_back(mesh.indexBuffer.buffer);
  m_bufferOffsets.push_back(mesh.indexBuffer.offset);
  const size_t firstPlace = m_bufferHandles.size();
  // Places are reserved for all attributes, even those the mesh lacks, to keep the distance
  // between instances constant.
  m_bufferHandles.resize(firstPlace + kAttributePlaces);
  m_bufferOffsets.resize(firstPlace + kAttributePlaces);

  ObjectFormat& format = m_objectFormats.emplace_back();
  format.slots.fill(ObjectFormat::kAbsent);
  format.indexSize = mesh.indexBuffer.is32Bit ? sizeof(uint32_t) : sizeof(uint16_t);
  format.material = desc.material;
  for (uint16_t place = 0; place < std::min(mesh.attributeCount, vRTMesh::kMaxAttributes); ++place) {
    const vLayout::Attribute& declared = mesh.layout.attributes[place];
    // Compares text, not pointers; a null semantic counts as an empty string.
    const auto semantic = std::ranges::find(kSemantics, std::string_view(declared.semantic ? declared.semantic : ""));
    if (semantic == std::end(kSemantics)) continue;

    const vRTMesh::Attribute& attribute = mesh.attributes[place];
    // Slots go by semantic and strides by place: kTexCoord0 declared at place 2 gives slots[4] = 2
    // and strides[2]. If a semantic is declared twice, the later place wins.
    format.slots[semantic - kSemantics] = place;
    format.strides[place] = static_cast<uint16_t>(attribute.stride);
    if (*semantic == vVertexSemantic::kNormal)
      format.hasPackedNormal = attribute.format == vAttribFormat::kPackedNormal;
    m_bufferHandles[firstPlace + place] = attribute.buffer;
    m_bufferOffsets[firstPlace + place] = attribute.offset;
  }
}

void vBVH::_Build(vPushContext& context, bool compact) {
  const auto count = static_cast<uint32_t>(m_instances.size());
  if (compact) {
    // The old handle is kept aside because CreateTLAS overwrites m_tlas, while CompactAS needs
    // both.
    const handletd<vTLAS> source = m_tlas;
    vGraphicsCore::DeleteTLAS(nullptr, source);  // it serves until the frame is committed
    vGraphicsCore::CreateTLAS(nullptr, {count}, &m_tlas);
    vGraphicsCore::CompactAS(context.renderBatch, context.NextCommandId(), source, m_tlas);
  }
  if (count == 0) return;
  vGraphicsCore::BuildAccelerationStructure(context.renderBatch, context.NextCommandId(), m_tlas, count,
                                            m_instances.data(), compact);
}

void vBVH::_CreateObjectBuffers() {
  const auto addressCount = static_cast<uint32_t>(m_bufferHandles.size());
  const auto formatBytes = static_cast<uint32_t>(m_objectFormats.size() * sizeof(ObjectFormat));
  vGraphicsCore::DeleteBuffer(nullptr, m_objectDescBuffer);
  vGraphicsCore::DeleteBuffer(nullptr, m_objectFormatBuffer);
  vGraphicsCore::CreateBuffer(nullptr, vBuffer::Desc::Structured(addressCount * sizeof(uint64_t), sizeof(uint64_t)),
                              &m_objectDescBuffer);
  vGraphicsCore::CreateBuffer(nullptr,
                              vBuffer::Desc::Structured(formatBytes, sizeof(ObjectFormat), m_objectFormats.data()),
                              &m_objectFormatBuffer);
  // The formats are passed in at creation, but the addresses are filled in here, from handles and
  // offsets of equal count.
  if (addressCount == 0) return;
  vGraphicsCore::TranslateBufferHandles(nullptr, m_bufferHandles.data(), m_bufferOffsets.data(), addressCount,
                                        m_objectDescBuffer);
}
