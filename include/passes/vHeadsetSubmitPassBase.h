#pragma once

#include <vector>

#include "graphics/vStereoType.h"
#include "passes/vPassBase.h"

/// What the two passes that hand eye images to the headset share.
class VRENDER_API vHeadsetSubmitPassBase : public vPassBase {
 protected:
  /// Resource ids; 0 for none.
  struct Images {
    uint32_t color = 0;
    uint32_t depth = 0;
  };

  /// What becomes of an entry whose colour texture is absent.
  enum class IfAbsent { SubmitZeros, LeaveOut };

  vHeadsetSubmitPassBase();

  /// The common creation. With `submitsBackBuffer` the driver gets the frame's back buffer too.
  void _CreateSubmission(const vPassCreationContext& context, const Header& header, bool submitsBackBuffer,
                         IfAbsent ifAbsent);
  /// Appends an entry, and declares its resources.
  void _AddEntry(Images images, vStereoType::Type eye, bool highResolution);

 private:
  struct Entry {
    Images images;
    vStereoType::Type eye = vStereoType::Mono;
    bool highResolution = false;
  };

  void _ExecutePass(const vExecuteContext& context) const override;

  std::vector<Entry> m_entries;
  bool m_submitsBackBuffer = false;
  IfAbsent m_ifAbsent = IfAbsent::LeaveOut;
};
