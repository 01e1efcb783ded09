/*
 * Brackets the execution of a pass with a profiler scope, a GPU timer and a debug marker, which
 * constructors open and destructors close. The context is stored only when something was opened,
 * and the destructors use it as the sign that there is something to close.
 */
#include "passes/vPassExecutionScope.h"

#include "frame/vPushContext.h"
#include "frame/vSortKey.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vGraphicsDebugTools.h"
#include "passes/vPassBase.h"

// The timer's keys are the first and the last of the pass's three stages, so they are not taken from the counter.

vPassGPUTimerScope::vPassGPUTimerScope(vPushContext& context, ZUN::Profiler::vName name) {
  if (!name) return;
  m_context = &context;
  const ZUN::vUInt128 first{.high = vSortKey::StageBits(context.layerIndex, vSortKey::Stage::Execute)};
  vGraphicsCore::StartTimer(context.renderBatch, first, name);
}

vPassGPUTimerScope::~vPassGPUTimerScope() {
  if (!m_context) return;
  constexpr ZUN::vUInt128 kBelowStage = ZUN::vUInt128::Mask(64 + vSortKey::kStageShift);
  const ZUN::vUInt128 stage{.high = vSortKey::StageBits(m_context->layerIndex, vSortKey::Stage::After)};
  vGraphicsCore::StopTimer(m_context->renderBatch, stage | kBelowStage);
}

vPassGPUMarkerScope::vPassGPUMarkerScope(vPushContext& context, const vCommandData_PushDebugMarker* marker) {
  if (!marker || !(vGraphicsDebugTools::Get() || vDebug::__Internal::s_GPUMakerActivation)) return;
  m_context = &context;
  // Push and pop each take the next command id, so commands numbered in between lie inside the
  // marker.
  vGraphicsCore::PushMarker(context.renderBatch, context.NextCommandId(), *marker);
}

vPassGPUMarkerScope::~vPassGPUMarkerScope() {
  if (m_context) vGraphicsCore::PopMarker(m_context->renderBatch, m_context->NextCommandId());
}

// The timer asks m_profile whether it is active, so m_profile must be declared before m_timer:
// members are built in order of declaration, not of this list. An inactive profile yields an empty
// name, which turns the timer off.
vPassExecutionScope::vPassExecutionScope(const vPassBase& pass, vPushContext& context, Marker marker)
    : m_profile(pass.m_profilerName),
      m_timer(context, m_profile.IsActive() ? pass.m_gpuProfilerName : ZUN::Profiler::vName()),
      m_marker(context, marker == Marker::With ? &pass.m_debugName : nullptr) {}
