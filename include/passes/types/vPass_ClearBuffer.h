#pragma once

#include "graphics/vBuffer.h"
#include "passes/vPassBase.h"

/// "ClearBuffer": fills a buffer with one 32-bit value, or writes that value at one offset.
/// Wherever the pass stands in its layer, this happens before all other work of the frame.
class VRENDER_API vPass_ClearBuffer : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_buffer = 0;
  vBuffer::ClearDesc::Type m_type{};
  uint32_t m_offset = 0;
  uint32_t m_valueBits = 0;
};
