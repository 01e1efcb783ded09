// The keys that all pass types share: how vPassBase reads them into a header, and creates a pass from it.

#include <algorithm>
#include <bit>
#include <string>

#include "graphics/vGraphicsEnumNames.h"
#include "kernel/vFormat.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"
#include "passes/description/ResourceNames.h"
#include "passes/vPassBase.h"
#include "passes/vPassCreationContext.h"
#include "passes/vPassReadContext.h"
#include "passes/vPassSystemUtils.h"
#include "shaders/vShaderOptions.h"

namespace {

/// Reads a record that is nothing but floats from an array of numbers.
template <class Record>
bool ReadFloatRecord(const vPassReadContext& context, const char* key, Record& record) {
  // The length of the array follows from the record, so a record of four floats reads four
  // numbers. The bit_cast below compiles only if the sizes match exactly and the record is
  // trivially copyable.
  std::array<float, sizeof(Record) / sizeof(float)> values{};
  // On failure the record keeps the value it had.
  if (!context.Read(key, values)) return false;
  record = std::bit_cast<Record>(values);
  return true;
}

vFrameBuffer::LayeredMode GetLayeredMode(const vPassHeader& header) {
  // Multiview wins over IsLayered when a header sets both.
  if (header.multiviewSliceCount > 0) return vFrameBuffer::LayeredMode::Multiview;
  return header.isLayered ? vFrameBuffer::LayeredMode::AllLayers : vFrameBuffer::LayeredMode::None;
}

// Colours take the slots from 0 up in the order of the header, and depth-stencil comes last at its
// own point.
void AddAttachments(const vPassCreationContext& context, const vPassHeader& header, const char* passName,
                    vAutoFrameBuffer::Desc& desc) {
  const auto attach = [&](uint32_t resource, uint32_t slot, uint32_t slice, uint32_t mipLevel) {
    // Appends without a bounds check; the limit on colours below keeps the count within the array.
    desc.attachments[desc.attachmentCount++] = {resource, slot, static_cast<uint16_t>(slice),
                                                static_cast<uint16_t>(header.multiviewSliceCount),
                                                static_cast<uint8_t>(mipLevel)};
  };

  std::vector<uint32_t> colors = context.GetNameIds(header.renderTargets);
  // One place is held back for depth-stencil, so that too many colours cannot push it out. If the
  // limit were 9, a pass with a depth target would keep 8 colours.
  const uint32_t maxColors = vAutoFrameBuffer::kMaxAttachments - (header.depthStencilTarget ? 1 : 0);
  if (colors.size() > maxColors) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : pass %s has more than %u attachments; only %u colour targets are kept",
                    "vPassBase::_CreateFramebuffer", passName, vAutoFrameBuffer::kMaxAttachments, maxColors);
    colors.resize(maxColors);
  }
  std::vector<uint32_t> slices = context.GetValues<uint32_t>(header.renderTargetSlices);
  // Fits the slices to the colours: absent ones become 0 and surplus ones are cut. Three targets
  // with the single slice 2 get 2, 0 and 0.
  slices.resize(colors.size());
  // One mip level serves all colour targets, while depth-stencil below is attached at level 0.
  for (uint32_t i = 0; i < colors.size(); ++i) attach(colors[i], i, slices[i], header.renderTargetMipSlice);

  if (header.depthStencilTarget) {
    // Unlike the colours, whose ids come from GetNameIds, the depth target is stored as a string
    // and gets its id here.
    attach(RememberResourceName(context.GetString(header.depthStencilTarget)), vFrameBuffer::kDepthStencilPoint,
           header.depthStencilTargetSlice, 0);
  }
}

}  // namespace

void vPassBase::_ReadName(const vPassReadContext& context, Header& header) { context.Read("Name", header.name); }

void vPassBase::_ReadCommon(const vPassReadContext& context, Header& header) {
  _ReadName(context, header);
  context.Read("DepthStencilTargetSlice", header.depthStencilTargetSlice);
  context.Read("SkipFlag", header.skipFlag);
  context.Read("GPUMask", header.gpuMask);
}

void vPassBase::_ReadColorMode(const vPassReadContext& context, Header& header) {
  context.ReadEnum("ColorMode", header.colorMode);
}

void vPassBase::_ReadFramebuffer(const vPassReadContext& context, Header& header) {
  vPassSystemUtils::ReadClearValues(context, header);
  context.Read("DepthStencilTarget", header.depthStencilTarget);
  context.Read("DepthStencilTargetSlice", header.depthStencilTargetSlice);
  context.ReadStrings("RenderTargets", header.renderTargets);
  context.ReadIntegers("RenderTargetSlices", header.renderTargetSlices);
  context.Read("RenderTargetMipSlice", header.renderTargetMipSlice);
  context.Read("IsLayered", header.isLayered);
  context.Read("MultiviewSliceCount", header.multiviewSliceCount);
  _ReadViewportAndScissor(context, header);
}

// The flags record which of the two were given, since the values alone cannot tell an absent
// rectangle from one of zeros. _CreateFramebuffer carries both flags over to the framebuffer.
void vPassBase::_ReadViewportAndScissor(const vPassReadContext& context, Header& header) {
  if (ReadFloatRecord(context, "Viewport", header.viewport)) header.flags |= Header::kViewport;
  if (ReadFloatRecord(context, "Scissor", header.scissor)) header.flags |= Header::kScissor;
}

vStatus vPassBase::_ReadSortOrder(const vPassReadContext& context, const char* key, vSortOrder::Type& order) {
  return context.ReadEnum(key, order) ? kStatusOk : kStatusFail;
}

// One bad name does not end the reading. Of two names of which the second is unknown, the first is
// still appended, the second is reported, and the result is kStatusFail.
vStatus vPassBase::_ReadBarriers(const vPassReadContext& context, const char* key, vArray<uint32_t>& barriers) {
  std::vector<std::string> names;
  vStatus status = ToStatus(context.ReadStrings(key, names));
  for (const std::string& name : names) {
    vMemoryBarrier::Type barrier{};
    const bool isKnown = ZUN::LookupEnum(name, &barrier);
    if (!isKnown)
      context.Tell("%s : \"%s\" \"%s\" is not a barrier; it is left out", "vPassSystem::Read", key, name.c_str());
    // The unknown case is tested first, so the value-initialised barrier is not appended. A failed
    // append also turns the status to failure.
    if (!isKnown || !barriers.Append(barrier)) status = kStatusFail;
  }
  return status;
}

// Sets the name before the labels, because the name is the profiler label when no other is passed.
void vPassBase::_CreateName(const vPassCreationContext& context, const Header& header, const char* profilerName) {
  m_name = context.GetString(header.name, "Unknown");
  const std::string label = profilerName ? profilerName : m_name.GetString();
  m_profilerName = ZUN::Profiler::RegisterName(label);
  m_gpuProfilerName = ZUN::Profiler::RegisterName("GPU " + label);
  m_debugName = {};
  // The buffer is zeroed above and the copy stops one character short of its end, so a terminator
  // remains even when a long name is cut.
  m_name.View().copy(m_debugName.name.data(), m_debugName.name.size() - 1);
}

void vPassBase::_CreateCommon(const vPassCreationContext& context, const Header& header, const char* profilerName) {
  _CreateName(context, header, profilerName);
  m_gpuMask = header.gpuMask;
  m_skipFlag = header.skipFlag;
}

// Runs after _CreateName, since the warning about surplus attachments prints m_name.
void vPassBase::_CreateFramebuffer(const vPassCreationContext& context, const Header& header) {
  // Viewport and scissor are copied whether or not they were read; the flags below say if they
  // count.
  vAutoFrameBuffer::Desc desc{.layeredMode = GetLayeredMode(header),
                              .viewport = header.viewport,
                              .scissor = header.scissor,
                              .clearMask = header.clearMask,
                              .clearColor = header.clearColor,
                              .clearDepth = header.clearZ,
                              .stencilRef = header.stencilRef,
                              .colorMode = header.colorMode};
  if (header.flags & Header::kViewport) desc.flags |= vAutoFrameBuffer::Desc::kViewport;
  if (header.flags & Header::kScissor) desc.flags |= vAutoFrameBuffer::Desc::kScissor;
  AddAttachments(context, header, m_name.GetString(), desc);
  m_resources.AddFramebuffer(desc, context.where.c_str());
}

// Walks a packed run of options, each a zero-terminated name, padding, then a 32-bit value.
// `count` is the number of such pairs, not of bytes. A list with a count of zero creates options
// from an empty array.
handletd<vShaderOptions> vPassBase::_BuildShaderOptions(const vPassCreationContext& context, vPoolList options) {
  vArray<vShaderOptionDesc> list;
  uint32_t offset = options.offset;
  for (uint32_t i = 0; i < options.count; ++i) {
    const ZUN::vString name = context.GetString({offset});
    // Steps over the name and its terminator before aligning. A name of length 3 at offset 0
    // passes 4 to AlignOffset; if that stays 4, the value is read at 4 and the next name at 8.
    offset = vLayerConfig::AlignOffset(offset + name.Length() + 1);
    const uint32_t value = context.GetValues<uint32_t>({offset, 1}).front();
    offset += sizeof value;
    // The value is stored with four bytes, but only its low 16 bits go into the option.
    list.Append({name, static_cast<uint16_t>(value)});
  }
  return vShaderOptions::Create(list);
}
