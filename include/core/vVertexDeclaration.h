#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/vVertexSemantics.h"
#include "graphics/vLayout.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vRefPtr.h"

struct vCommandData_Layout;

/// Which attributes a vertex has, in which format, and where each lies in which of the mesh's vertex buffers, called
/// streams. It owns the back-end's input layout and never changes.
///
/// Equal descriptions share one declaration, so declarations compare by address. A registry keeps them alive until
/// DeleteDefaultDeclarations; take a reference to keep one longer. Engine thread only.
class VRENDER_API vVertexDeclaration : public ZUN::vRefPtrObject {
 public:
  /// Semantic names are compared by address and not copied, so they must outlive the declaration: see vVertexSemantic.
  /// Null for more than 16 attributes, a stream of 16 or more, or a vertex whose size overflows.
  static vVertexDeclaration* CreateInstance(const vLayout::Desc& desc);

  // Common declarations, packed into stream 0 in the order of their names. Positions and normals are three floats,
  // texture coordinates two.
  static vVertexDeclaration* Position();
  static vVertexDeclaration* PositionNormal();
  /// The colour is three floats.
  static vVertexDeclaration* PositionColor();
  static vVertexDeclaration* PositionUV();
  /// The colour is four normalised bytes.
  static vVertexDeclaration* PositionNormalColor();
  static vVertexDeclaration* PositionNormalUV();

  /// Drops the registry's references to all declarations. The registry stays usable.
  static bool DeleteDefaultDeclarations();

  vVertexDeclaration(const vVertexDeclaration&) = delete;
  vVertexDeclaration& operator=(const vVertexDeclaration&) = delete;

  const vLayout::Desc& GetDesc() const { return m_desc; }
  /// The attributes in use.
  std::span<const vLayout::Attribute> GetAttributes() const { return {&m_desc.attributes[0], m_desc.attributeCount}; }
  handletd<vLayout> GetLayout() const { return m_layout; }

  /// The highest stream in use plus one.
  uint32_t GetStreamCount() const { return m_streamCount; }
  /// The stride in bytes: where the stream's last attribute ends. 0 for a stream that is not in use.
  uint32_t GetVertexSize(uint32_t stream) const { return stream < vLayout::kMaxStreams ? m_vertexSizes[stream] : 0; }

  void Record(vCommandData_Layout& layout) const;

 private:
  explicit vVertexDeclaration(const vLayout::Desc& desc);
  ~vVertexDeclaration() override;

  vLayout::Desc m_desc;
  handletd<vLayout> m_layout{};
  uint32_t m_streamCount = 0;
  std::array<uint32_t, vLayout::kMaxStreams> m_vertexSizes{};
};
