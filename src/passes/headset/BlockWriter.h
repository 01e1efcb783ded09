#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

#include "graphics/vPassThroughContext.h"

/// A part of a constants block, which need not be aligned. A value that does not fit is left out.
class BlockWriter {
 public:
  BlockWriter(void* bytes, size_t size) : m_bytes(static_cast<std::byte*>(bytes), size) {}

  size_t GetSize() const { return m_bytes.size(); }
  /// What follows `offset`.
  BlockWriter At(size_t offset) const {
    const auto rest = m_bytes.subspan(std::min(offset, m_bytes.size()));
    return {rest.data(), rest.size()};
  }

  template <class Value>
  void Write(const Value& value) const {
    if (sizeof value <= m_bytes.size()) std::memcpy(m_bytes.data(), &value, sizeof value);
  }

 private:
  std::span<std::byte> m_bytes;
};

/// How one view of a camera has moved from its base, as shaders get it.
struct ViewTransition {
  ViewTransition(const vPassThroughContext& context, uint32_t index) {
    using enum vPassThroughContext::EMatrixKind;
    for (const auto kind : {kView, kViewInverse, kViewInverseTranspose})
      matrices[kind] = ZUN::vMatrix44f(context.GetTransitionMatrix(index, kind));
    displacement = {ZUN::vVec3f(context.GetLatestMatrix(index, kViewInverse).GetTranslation() -
                                context.GetBaseMatrix(index, kViewInverse).GetTranslation()),
                    0};
  }

  std::array<ZUN::vMatrix44f, 3> matrices;
  ZUN::vVec4f displacement;  ///< of the eye, in world space
};
static_assert(sizeof(ViewTransition) == 208);
