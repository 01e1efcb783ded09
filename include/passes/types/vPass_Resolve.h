#pragma once

#include "passes/vPassBase.h"

/// "Resolve": resolves a multisampled texture into a plain one, or into the back buffer.
class VRENDER_API vPass_Resolve : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_source = 0;
  uint32_t m_destination = 0;
  uint32_t m_sourceSlice = 0;
  uint32_t m_destinationSlice = 0;
};
