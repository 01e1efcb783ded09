#pragma once

#include "passes/vPassBase.h"

/// "MemoryBarrier": makes what shaders have written so far visible to the passes that follow.
class VRENDER_API vPass_MemoryBarrier : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_barriers = 0;  // of vMemoryBarrier::Type
};
