#pragma once

#include <cstdint>

#include "frame/vNode3DCS.h"
#include "kernel/vArray.h"
#include "scene/vRenderable.h"

/// The culling system without a visibility test: every node reaches every pass whose filters it matches.
class VRENDER_API vNullCS : public vNode3DCS {
 public:
  /// The most passes of one layer that receive nodes.
  static constexpr uint32_t kMaxPasses = 128;

  static vNullCS* CreateInstance();

  vNullCS() = default;
  /// A copy lists the same nodes, which stay the original's and do not tell the copy when they change or go.
  vNullCS(const vNullCS& other);
  vNullCS& operator=(const vNullCS& other);
  ~vNullCS() override;

  void Clear() override;
  void Cull(vPushContext& context) const override;
  void Prepare(vPushContext& context) override;

  /// Refuses a node without a renderable. A node that is here already is refreshed; one of another system moves here.
  void AddNode3D(vNode3D* node) override;
  /// Ignores a node that is not here.
  void UpdateNode3D(vNode3D* node) override;
  /// The last node takes the place of the removed one. Removing a node of another system is a fatal error.
  void RemoveNode3D(vNode3D* node) override;

  /// Null past the end.
  vNode3D* GetNode(uint32_t index) const;
  uint32_t GetNumberOfNodes() const;
  bool _IsNodeHere(const vNode3D* node) const;

  /// Drops the ray-tracing data of every node's renderable.
  void DisableRT();

 private:
  struct Entry {
    uint64_t filters = 0;
    vNode3D* node = nullptr;
    bool isOwn = false;  // added here, not copied
  };

  vArray<Entry> m_nodes;
  /// Where each node's renderable read at its last push that read ahead, by the node's index; made only once reading
  /// ahead pays. Places left stale by nodes that moved cost only their fetch.
  vArray<vRenderable::PushAddresses> m_pushAddresses;
  bool m_readsAhead = false;  // whether the last frame found the nodes' renderables far apart
};
