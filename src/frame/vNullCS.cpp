#include "frame/vNullCS.h"

#include <array>
#include <new>
#include <utility>

#include "frame/vNodePusher.h"
#include "kernel/vAssert.h"
#include "kernel/vLog.h"
#include "scene/vNode3D.h"
#include "scene/vRenderable.h"

namespace {

/// Has the processor fetch what the push of a node about to be pushed read in the last frame, all at once, since
/// those parts lie apart in memory and a push waits on each. It leaves out a renderable that the push of the last
/// nodes has left in the cache, and leaves out all of them in a frame after one in which few were new: identical parts
/// share a handful of renderables, whose pushes it would only slow down.
class ReadAhead {
 public:
  /// How many nodes ahead of the one pushed it fetches.
  static constexpr uint32_t kDistance = 4;
  /// While it does not read ahead, it looks at one node in this many, to learn whether it should.
  static constexpr uint32_t kSampling = 32;

  explicit ReadAhead(bool isOn) : m_isOn(isOn) {}

  bool IsOn() const { return m_isOn; }
  /// While on, before each push: `coming` is what the node kDistance later read at its last push. A node not read
  /// ahead before counts as new.
  void Fetch(const vRenderable::PushAddresses& coming) {
    if (!coming[0]) {
      ++m_lookedCount;
      ++m_newCount;
      return;
    }
    if (!IsNew(coming[0])) return;
    // A place that the last push did not reach fetches the renderable again, which is in flight already: one fetch
    // for each place, without a branch.
    for (const void* address : coming) __builtin_prefetch(address ? address : coming[0]);
  }
  /// While off, for one node in kSampling.
  void Look(const vRenderable* coming) {
    if (coming) IsNew(coming);
  }
  /// Whether the next frame should read ahead: most of the renderables looked at were new.
  bool IsWorthIt() const { return m_newCount * 2 > m_lookedCount; }

 private:
  static constexpr uint32_t kRecentBits = 6;

  bool IsNew(const void* renderable) {
    // Renderables lie far apart and aligned; a multiplicative hash spreads them over the slots.
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15;
    const auto slot = static_cast<size_t>(reinterpret_cast<uintptr_t>(renderable) * kGolden >> (64 - kRecentBits));
    const bool isNew = std::exchange(m_recent[slot], renderable) != renderable;
    ++m_lookedCount;
    m_newCount += isNew;
    return isNew;
  }

  bool m_isOn;
  std::array<const void*, size_t{1} << kRecentBits> m_recent{};
  uint32_t m_lookedCount = 0;
  uint32_t m_newCount = 0;
};

constexpr uint32_t kNoOffset = 0xFFFFFFFF;

void Detach(vNode3D& node) {
  node.SetCullingSystem(nullptr);
  node.SetCullingSystemOffset(kNoOffset);
}

/// A copy's nodes stay with the original, which detaches them.
template <class Entries>
Entries Borrowed(Entries entries) {
  for (auto& entry : entries) entry.isOwn = false;
  return entries;
}

}  // namespace

vNullCS* vNullCS::CreateInstance() { return new (std::nothrow) vNullCS; }

vNullCS::vNullCS(const vNullCS& other) : vNode3DCS(other), m_nodes(Borrowed(other.m_nodes)) {}

vNullCS& vNullCS::operator=(const vNullCS& other) {
  if (this == &other) return *this;
  Clear();
  vNode3DCS::operator=(other);
  m_nodes = Borrowed(other.m_nodes);
  return *this;
}

vNullCS::~vNullCS() { vNullCS::Clear(); }

void vNullCS::Clear() {
  // The other nodes are those of a system that this one was copied from, and may be gone.
  for (const Entry& entry : m_nodes)
    if (entry.isOwn) Detach(*entry.node);
  m_nodes = {};
  m_pushAddresses = {};
}

void vNullCS::Cull(vPushContext&) const {}

void vNullCS::Prepare(vPushContext& context) {
  vNodePusher pusher(context);
  if (!pusher.HasPasses()) return;
  const uint32_t count = m_nodes.Count();
  ReadAhead ahead(m_readsAhead && (m_pushAddresses.Count() >= count || m_pushAddresses.Resize(count)));
  for (uint32_t i = 0; i < count; ++i) {
    if (const uint32_t coming = i + ReadAhead::kDistance; coming < count) {
      if (ahead.IsOn())
        ahead.Fetch(m_pushAddresses[coming]);
      else if (coming % ReadAhead::kSampling == 0)
        ahead.Look(m_nodes[coming].node->GetRenderable());
    }
    const Entry& entry = m_nodes[i];
    pusher.Push(*entry.node, entry.filters);
    if (!ahead.IsOn()) continue;
    if (const vRenderable* renderable = entry.node->GetRenderable()) renderable->GetPushAddresses(m_pushAddresses[i]);
  }
  m_readsAhead = ahead.IsWorthIt();
}

void vNullCS::AddNode3D(vNode3D* node) {
  if (!node) return;
  if (!node->GetRenderable()) {
    ZUN::LogDefault(ZUN::kLogWarning, "vNullCS::AddNode3D : Trying to add a node without renderable");
    return;
  }
  if (_IsNodeHere(node)) return UpdateNode3D(node);

  // A node knows one system only; an entry left in another would dangle once the node is destroyed.
  if (vNode3DCS* previous = node->GetCullingSystem(); previous && previous != this) previous->RemoveNode3D(node);
  if (!m_nodes.Append({node->GetFilters().to_ullong(), node, true})) return;
  node->SetCullingSystem(this);
  node->SetCullingSystemOffset(m_nodes.Count() - 1);
}

void vNullCS::UpdateNode3D(vNode3D* node) {
  if (!node) return;
  if (!node->GetRenderable()) {
    ZUN::LogDefault(ZUN::kLogWarning, "vNullCS::UpdateNode3D : Trying to update a node without renderable");
    return;
  }
  if (_IsNodeHere(node)) m_nodes[node->GetCullingSystemOffset()].filters = node->GetFilters().to_ullong();
}

void vNullCS::RemoveNode3D(vNode3D* node) {
  if (!node) return;
  if (node->GetCullingSystem() != this)
    ZEKFatalError("AssertionFailed:iNode->GetCullingSystem() == this", "vNullCS", __LINE__);

  if (_IsNodeHere(node)) {
    const uint32_t offset = node->GetCullingSystemOffset();
    if (m_nodes.Last().isOwn) m_nodes.Last().node->SetCullingSystemOffset(offset);
    m_nodes.RemoveSwap(&m_nodes[offset]);
  }
  Detach(*node);
}

vNode3D* vNullCS::GetNode(uint32_t index) const { return index < m_nodes.Count() ? m_nodes[index].node : nullptr; }

uint32_t vNullCS::GetNumberOfNodes() const { return m_nodes.Count(); }

bool vNullCS::_IsNodeHere(const vNode3D* node) const {
  return node && node->GetCullingSystem() == this && GetNode(node->GetCullingSystemOffset()) == node;
}

void vNullCS::DisableRT() {
  for (const Entry& entry : m_nodes)
    if (vRenderable* renderable = entry.node->GetRenderable()) renderable->UnPrepareRT();
}
