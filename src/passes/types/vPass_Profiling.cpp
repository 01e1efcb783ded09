/*
 * Shows frame rate, culling time and GPU load as text lines in the top right corner. _Create
 * records the GPUs and adds a fixed set of labels; _Prepare then measures, formats and writes the
 * lines into those labels for the frame. The profiler's display flags decide which lines appear,
 * and FormatLines works from its arguments alone.
 */
#include "passes/types/vPass_Profiling.h"

#include <algorithm>

#include "graphics/vCapabilitiesManager.h"
#include "kernel/vFormat.h"
#include "kernel/vProfilerManager.h"
#include "passes/vPassAuthoring.h"

namespace {

using Profiler = ZUN::vProfilerManager;

// The frame rate, the culling time and the CPU or GPU verdict. With one GPU that makes 1 + 3 = 4
// labels, as many as FormatLines can return.
constexpr uint32_t kLinesBesideGPUs = 3;
constexpr uint32_t kGPUBoundLoad = 86;
constexpr float kTextScale = 0.7f;
constexpr float kLinePitch = 0.07f;

int GetFrameRate(float frameTime) {
  // 16 ms gives 1000 / 16 = 62.5, cut to 62. A zero or negative time gives 0, and the cap keeps
  // tiny times from overflowing the cast to int, which would be undefined.
  constexpr float kMillisecondsPerSecond = 1000, kFitsAnInt = 1e9f;
  return frameTime > 0 ? static_cast<int>(std::min(kMillisecondsPerSecond / frameTime, kFitsAnInt)) : 0;
}

std::optional<vPass_Profiling::GPU::Usage> QueryUsage(uint32_t gpu) {
  const vCapabilitiesManager* capabilities = vCapabilitiesManager::GetInstance();
  vPass_Profiling::GPU::Usage usage;
  // Load and memory count as one reading: if either query fails, the GPU has no usage and
  // FormatLines skips its line.
  if (!capabilities || Failed(capabilities->GetGPUUsage(gpu, usage.load)) ||
      Failed(capabilities->GetMemoryUsage(gpu, usage.memoryUsed)))
    return std::nullopt;
  return usage;
}

}  // namespace

void vPass_Profiling::Register() { vPassFactory::Register<vPass_Profiling>("Profiling"); }

void vPass_Profiling::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadText(context, *header);
  _ReadFramebuffer(context, *header);
}

std::vector<std::string> vPass_Profiling::FormatLines(uint32_t displayFlags, float frameTime, float cullingRenderTime,
                                                      std::span<const GPU> gpus) {
  std::vector<std::string> lines;
  if (displayFlags & Profiler::kDisplayFrameRate) lines.push_back(ZUN::Format("%04d FPS", GetFrameRate(frameTime)));
  if (displayFlags & Profiler::kDisplayCullingRenderTime)
    lines.push_back(ZUN::Format("Culling Render time: %06.2f ms", cullingRenderTime));
  if (!(displayFlags & Profiler::kDisplayGPUUsage)) return lines;

  for (uint32_t i = 0; i < gpus.size(); ++i) {
    const GPU& gpu = gpus[i];
    if (!gpu.usage) continue;
    lines.push_back(ZUN::Format("[%u] - %s - GPU Load: %u, Memory Used: %u/%u", i, gpu.name.c_str(), gpu.usage->load,
                                gpu.usage->memoryUsed, gpu.memoryTotal));
  }
  if (gpus.size() == 1)
    lines.push_back(gpus[0].usage && gpus[0].usage->load >= kGPUBoundLoad ? "GPU bound" : "CPU bound");
  return lines;
}

void vPass_Profiling::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  _CreateText(context, *header);
  const vCapabilitiesManager* capabilities = vCapabilitiesManager::GetInstance();
  if (!capabilities) return;

  const vCapabilitiesManager::GPU* gpus = nullptr;
  uint32_t gpuCount = 0;
  capabilities->GetAvailableGPU(gpus, gpuCount);
  for (const vCapabilitiesManager::GPU& gpu : std::span(gpus, gpuCount))
    m_gpus.push_back({gpu.name, gpu.memoryTotal, std::nullopt});
  for (uint32_t i = 0; i < gpuCount + kLinesBesideGPUs; ++i) {
    // Labels step down from the top by kLinePitch: label 2 sits at 1 - 0.07 * 2 = 0.86.
    m_text->AddText({.text = {},
                     .scale = kTextScale,
                     .color = {1, 1, 0, 1},
                     .backgroundColor = {0, 0, 0, 0.1f},
                     .anchor = {1, 1 - kLinePitch * static_cast<float>(i)}});
  }
}

std::vector<std::string> vPass_Profiling::_MeasureLines() const {
  const Profiler* profiler = Profiler::GetInstance();
  if (!profiler) return {};
  const uint32_t flags = profiler->GetDisplayFlags();
  if (flags & Profiler::kDisplayGPUUsage) {
    // The index is the GPU's place in the list that _Create stored, so m_gpus must keep that
    // order. Nothing is queried while the GPU lines are hidden.
    for (uint32_t i = 0; i < m_gpus.size(); ++i) m_gpus[i].usage = QueryUsage(i);
  }
  return FormatLines(flags, profiler->GetLastFrameTime(), profiler->GetCullingRenderTime(), m_gpus);
}

void vPass_Profiling::_Prepare(vExecuteContext& context) const {
  if (!m_text) return;
  const std::vector<std::string> lines = _MeasureLines();
  _UpdateViewport(context);
  // Runs over the labels, not the lines, so that labels left over are emptied and text from an
  // earlier frame disappears.
  for (uint32_t i = 0; vTextureText::Label* label = m_text->GetText(i); ++i) {
    label->text = i < lines.size() ? lines[i].c_str() : "";
    m_text->SetAlignment(i, vTextureText::Alignment::TopRight);
  }
  m_text->Prepare(context);
}
