#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "passes/vTextPassBase.h"

/// "Profiling": draws the figures that the display flags of ZUN::vProfilerManager ask for, at the top right.
class VRENDER_API vPass_Profiling : public vTextPassBase {
 public:
  struct GPU {
    struct Usage {
      uint32_t load = 0;        ///< percent
      uint32_t memoryUsed = 0;  ///< MiB, as is the total
    };

    std::string name;
    uint32_t memoryTotal = 0;
    std::optional<Usage> usage;  ///< none when the device did not tell
  };

  static void Register();
  static void Read(const vPassReadContext& context);

  /// The overlay's lines, top first. Times are in milliseconds.
  static std::vector<std::string> FormatLines(uint32_t displayFlags, float frameTime, float cullingRenderTime,
                                              std::span<const GPU> gpus);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;
  std::vector<std::string> _MeasureLines() const;

  mutable std::vector<GPU> m_gpus;
};
