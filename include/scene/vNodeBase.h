#pragma once

#include <bitset>
#include <cstdint>

#include "kernel/vBoxVolume.h"
#include "kernel/vRefPtr.h"
#include "kernel/vTSphere.h"
#include "scene/vRenderMatrix.h"

class vRenderable;

/// What every node has: something to draw, its place in the world, a bounding sphere and filter bits.
/// One thread at a time changes a node, between frames.
class VRENDER_API vNodeBase {
 public:
  using Filters = std::bitset<64>;

  // The node's flags. The engine uses the lowest two; the masks name those that belong to the host's culling systems.
  static constexpr uint32_t BitfieldSize = 15;
  static constexpr uint32_t eDirtyMask = 0x1C;
  static constexpr uint32_t eDirectFlagsMask = 0x1BC;

  static constexpr uint32_t kNoID = 0xFFFFFFFF;
  /// The offset of a node that its culling system has dropped.
  static constexpr uint32_t kNoOffset = 0xFFFFFFFF;

  vNodeBase(const vNodeBase&) = delete;
  vNodeBase& operator=(const vNodeBase&) = delete;

  /// Ids are dense from 0, and that of a destroyed node is the next to be given out.
  uint32_t GetID() const { return m_id; }
  /// `id` is that of a live node, or one that was never reached, which gives null.
  static vNodeBase* GetNodeFromID(uint32_t id);

  vRenderable* GetRenderable();
  const vRenderable* GetRenderable() const;
  /// What rays hit: the renderable, unless another was set for that.
  vRenderable* GetBVHRenderable();
  const vRenderable* GetBVHRenderable() const;
  void SetBVHRenderable(vRenderable* renderable);

  const ZUN::vTSphere<float>& GetBoundingSphere() const { return m_boundingSphere; }
  void SetBoundingSphere(const ZUN::vTSphere<float>& sphere) { m_boundingSphere = sphere; }

  /// The node's position in its culling system, which writes it.
  uint32_t GetCullingSystemOffset() const { return m_cullingSystemOffset; }
  void SetCullingSystemOffset(uint32_t offset) { m_cullingSystemOffset = offset; }

  /// Bit n stands for filter n of the pass system. A culling system that holds the node learns of a change through
  /// its `UpdateNode3D`.
  const Filters& GetFilters() const { return m_filters; }
  void SetFilters(const Filters& filters) { m_filters = filters; }

  /// 0, the identity, until the node has been placed.
  vRenderMatrix::Handle GetWorldMatrix() const { return m_worldMatrix; }
  /// Places the node, in a matrix of its own.
  void SetWorldTransform(const ZUN::vMatrix44d& transform);

  /// Whether the node deletes its matrix.
  bool IsOwnMatrix() const { return (m_flags & kOwnMatrix) != 0; }
  void SetOwnMatrix(bool isOwn) { _SetFlag(kOwnMatrix, isOwn); }
  /// For the host's culling systems; the engine does not read it.
  bool IsFixedVolumeSize() const { return (m_flags & kFixedVolumeSize) != 0; }
  void SetFixedVolumeSize(bool isFixed) { _SetFlag(kFixedVolumeSize, isFixed); }

 protected:
  /// The id is kNoID if the id table cannot grow.
  vNodeBase();
  ~vNodeBase();

  /// Uses a matrix that stays the caller's.
  void SetWorldMatrix(vRenderMatrix::Handle matrix);
  void _StoreRenderable(vRenderable* renderable);
  vStatus _GetOSBB(ZUN::vBoxVolume& box) const;

 private:
  enum Flag : uint32_t { kOwnMatrix = 1, kFixedVolumeSize = 2 };

  void _SetFlag(Flag flag, bool isSet) { m_flags = isSet ? m_flags | flag : m_flags & ~flag; }

  uint32_t m_flags = 0;
  const uint32_t m_id;
  uint32_t m_cullingSystemOffset = 0;
  vRenderMatrix::Handle m_worldMatrix;
  ZUN::vRefPtr<vRenderable> m_renderable;
  ZUN::vRefPtr<vRenderable> m_bvhRenderable;
  Filters m_filters;
  ZUN::vTSphere<float> m_boundingSphere;
};
