/*
 * Clears a list of targets with one set of values. Read gathers four lists of names, and _Create
 * turns the values into a command template and the names into targets with their masks. Execution
 * issues one clear per target while the pass's viewport and scissor state is enabled. Names
 * declared as something that cannot be cleared are reported and dropped at creation, so the frame
 * loop does not look at types.
 */
#include "passes/types/vPass_Clear.h"

#include <unordered_map>
#include <vector>

#include "core/vColorServices.h"
#include "frame/vStateContext.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vStateRecorder.h"
#include "passes/description/ResourceNames.h"
#include "passes/resources/PassResourceTables.h"
#include "passes/resources/ResourceSizes.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassResourceManager.h"

namespace {

constexpr uint32_t kAllSlices = 0xFFFFFFFF;

bool IsClearable(const vPassSystemResourceDesc& desc) {
  return desc.type == vPassSystemResourceDesc::EType::RenderTarget || desc.type == vPassSystemResourceDesc::EType::Texture;
}

struct TargetList {
  const char* key;
  uint32_t mask;
};
// The index ties an entry to the same place in ClearHeader::targets, so Read and _Create walk both
// arrays together.
constexpr std::array kTargetLists = {
    TargetList{"RenderTargets", vClearMask::Color},
    TargetList{"DepthTargets", vClearMask::Depth},
    TargetList{"StencilTargets", vClearMask::Stencil},
    TargetList{"DepthStencilTargets", vClearMask::DepthStencil},
};

struct ClearHeader : vPassHeader {
  std::array<vPoolList, kTargetLists.size()> targets;
  uint32_t slice = 0;
};

vCommandData_ClearCurrentFBO MakeClearValues(const ClearHeader& header) {
  vCommandData_ClearCurrentFBO clear{.color = header.clearColor,
                                     .depth = header.clearZ,
                                     .stencil = header.stencilRef,
                                     .slice = static_cast<uint16_t>(header.slice),
                                     .multiviewSliceCount = vCommandData_Clear::kNoMultiview};
  // Only the first three channels are converted; alpha stays as authored.
  if (header.colorMode == vColorMode::Type::SRGB) {
    for (float& channel : std::span(clear.color).first<3>()) vColorServices::ConvertGammaToLinearSpace(channel);
  }
  // The cast to 16 bits above turns 0xFFFFFFFF into 0xFFFF, so it is this mask bit that carries
  // the request for all slices.
  if (header.slice == kAllSlices) clear.mask |= vClearMask::AllSlices;
  if (header.multiviewSliceCount > 0) {
    clear.multiviewSliceCount = static_cast<uint16_t>(header.multiviewSliceCount);
    clear.mask |= vClearMask::Multiview;
  }
  return clear;
}

}  // namespace

void vPass_Clear::Register() { vPassFactory::Register<vPass_Clear>("Clear"); }

void vPass_Clear::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<ClearHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  _ReadViewportAndScissor(context, *header);
  vPassSystemUtils::ReadClearValues(context, *header);
  for (size_t i = 0; i < kTargetLists.size(); ++i) context.ReadStrings(kTargetLists[i].key, header->targets[i]);
  context.Read("Slice", header->slice);
  context.Read("MultiviewSliceCount", header->multiviewSliceCount);
}

vPass_Clear::~vPass_Clear() {
  if (m_state) vCmdGroupManager::Delete(m_state);
}

void vPass_Clear::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<ClearHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);

  // A template: the target handle, the stereo type and the target's own mask bits are added at
  // execution.
  m_clear = {MakeClearValues(*header)};
  for (size_t i = 0; i < kTargetLists.size(); ++i)
    _AddTargets(context, kTargetLists[i].key, header->targets[i], kTargetLists[i].mask);

  vStateRecorder recorder;
  // Only an authored viewport or scissor enters the state. The state command is created even when
  // both are absent, because _ExecutePass enables it in either case.
  if (header->flags & Header::kViewport) recorder.SetViewports({1, {header->viewport}});
  if (header->flags & Header::kScissor) recorder.SetScissors({1, {header->scissor}});
  vCmdGroupManager::CreateStateCommand(recorder, m_state);
}

void vPass_Clear::_AddTargets(const vPassCreationContext& context, const char* key, vPoolList names, uint32_t mask) {
  // Repeats are counted within one list only. A resource named in both "DepthTargets" and
  // "StencilTargets" becomes two targets, each with its own mask.
  std::unordered_map<uint32_t, uint32_t> repeats;  // by resource: the times it is named after the first
  std::vector<uint32_t> repeated;                  // in the order of their first repeat
  for (const uint32_t id : context.GetNameIds(names)) {
    if (const auto [entry, isFirst] = repeats.try_emplace(id, 0); !isFirst) {
      // For the names A, B, A, A the count of A ends at 2, and A enters the repeated list once, at
      // its first repeat. The message waits until the loop is over, when the count is final, and
      // says 2 + 1 = 3 times.
      if (entry->second++ == 0) repeated.push_back(id);
      continue;
    }
    Target target{.resource = id, .mask = mask};
    if (vPassResourceManager::IsBackBuffer(id, &target.stereoType)) {
      // _ExecutePass tests this bit to take the frame's back buffer instead of looking up a
      // texture.
      target.mask |= vClearMask::BackBuffer;
    } else if (const vPassSystemResourceDesc* desc =
                   vPassResourceManager::IsDeclared(id) ? vPassResourceManager::GetDesc(id) : nullptr;
               desc && !IsClearable(*desc)) {
      // The insertion succeeds only for the first report of this id, so other Clear passes drop
      // the target silently, and CreateInstance stays quiet about it too. An undeclared name has
      // no description and does not get here: it is kept as a target and looked up at execution.
      if (PassResourceTables::Get().toldUnusable.insert(id).second) {
        context.Tell("%s : \"%s\" names %s, which is declared as %s (%s); a Clear pass clears only render targets "
                     "and textures (a ClearBuffer pass clears a buffer), and this one is not cleared",
                     "vPass_Clear::_Create", key, RecallResourceName(id).c_str(),
                     QuoteResourceType(desc->type).c_str(), WhereDeclared(id).c_str());
      }
      continue;
    }
    m_targets.Append(target);
    m_resources.AddResource(id);
  }
  for (const uint32_t id : repeated) {
    context.Tell("%s : \"%s\" names %s %u times; it is cleared once", "vPass_Clear::_Create", key,
                 RecallResourceName(id).c_str(), repeats[id] + 1);
  }
}

void vPass_Clear::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  frame.stateContext->EnableState(m_state, vStateContext::EPriority::Pass);
  for (const Target& target : m_targets) {
    // Each target starts from a fresh copy, since mask bits are or-ed in and would otherwise pile
    // up from one target to the next.
    vCommandData_Clear clear = m_clear;
    clear.stereoType = target.stereoType;
    clear.mask |= target.mask;
    const bool isBackBuffer = target.mask & vClearMask::BackBuffer;
    clear.target = isBackBuffer ? frame.backBuffer.value : _FindTextureHandle(context, target.resource).value;
    frame.stateContext->ClearTexture(frame, clear);
  }
  frame.stateContext->DisableState(m_state);
}
