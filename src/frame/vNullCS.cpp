#include "frame/vNullCS.h"

#include <array>
#include <bit>
#include <new>
#include <utility>

#include "frame/vNodePusher.h"
#include "kernel/vAssert.h"
#include "kernel/vLog.h"
#include "scene/vNode3D.h"
#include "scene/vRenderable.h"

namespace {

/// Has the processor fetch the renderables of the nodes about to be pushed, one pointer deeper for each node nearer
/// to its push, as their parts lie apart in memory and a push waits on each. It leaves out a renderable that the push
/// of the last nodes has left in the cache, and leaves out all of them in a frame after one in which few were new:
/// identical parts share a handful of renderables, whose pushes it would only slow down.
class ReadAhead {
 public:
  /// The nodes read ahead of the one pushed.
  static constexpr uint32_t kDistance = 6;
  /// While it does not read ahead, it looks at one node in this many, to learn whether it should.
  static constexpr uint32_t kSampling = 32;

  explicit ReadAhead(bool isOn) : m_isOn(isOn) {}

  bool IsOn() const { return m_isOn; }
  /// Before the push of node `index`; `coming` is the renderable of node `index + kDistance`, null past the last.
  void Step(uint32_t index, const vRenderable* coming) {
    if (!m_isOn) {
      if (coming) IsNew(coming);
      return;
    }
    const uint32_t slot = (index + kDistance) & kRingMask;
    m_coming[slot] = coming && IsNew(coming) ? coming : nullptr;
    __builtin_prefetch(m_coming[slot]);
    for (uint32_t depth = 1; depth < kDistance; ++depth) {
      if (const vRenderable* nearer = m_coming[(index + kDistance - depth) & kRingMask]) nearer->PrefetchPush(depth);
    }
  }
  /// Whether the next frame should read ahead: most of the renderables looked at were new.
  bool IsWorthIt() const { return m_newCount * 2 > m_lookedCount; }

 private:
  static constexpr uint32_t kRecentBits = 6;
  /// The renderables read ahead, by node index modulo a power of two, which is cheaper to take than kDistance.
  static constexpr uint32_t kRingSize = std::bit_ceil(kDistance);
  static constexpr uint32_t kRingMask = kRingSize - 1;

  bool IsNew(const vRenderable* renderable) {
    // Renderables lie far apart and aligned; a multiplicative hash spreads them over the slots.
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15;
    const auto slot = static_cast<size_t>(reinterpret_cast<uintptr_t>(renderable) * kGolden >> (64 - kRecentBits));
    const bool isNew = std::exchange(m_recent[slot], renderable) != renderable;
    ++m_lookedCount;
    m_newCount += isNew;
    return isNew;
  }

  bool m_isOn;
  std::array<const vRenderable*, kRingSize> m_coming{};
  std::array<const vRenderable*, size_t{1} << kRecentBits> m_recent{};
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
}

void vNullCS::Cull(vPushContext&) const {}

void vNullCS::Prepare(vPushContext& context) {
  vNodePusher pusher(context);
  if (!pusher.HasPasses()) return;
  ReadAhead ahead(m_readsAhead);
  const uint32_t count = m_nodes.Count();
  for (uint32_t i = 0; i < count; ++i) {
    if (ahead.IsOn() || i % ReadAhead::kSampling == 0) {
      const uint32_t coming = i + ReadAhead::kDistance;
      ahead.Step(i, coming < count ? m_nodes[coming].node->GetRenderable() : nullptr);
    }
    pusher.Push(*m_nodes[i].node, m_nodes[i].filters);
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
