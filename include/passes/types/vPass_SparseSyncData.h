#pragma once

#include "passes/vPassBase.h"

/// "SyncSparseData": reads the mip-level feedback of sparse textures back for vSparseTextureManager, without waiting
/// for it. It has no name and is never skipped.
class VRENDER_API vPass_SparseSyncData : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_feedback = 0;
};
