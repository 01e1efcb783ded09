/*
 * Builds an effect's run-time passes from its description and answers look-ups of samplers,
 * techniques and passes. `_CreateTechniques` walks the description in order while `_CreatePass`
 * turns the state names of a pass into handles, so an index means the same technique or pass in
 * `m_desc` and in `m_runtimeTechniques`. Look-ups by name or hash search the description, and
 * those for techniques then hold the index against the run-time count. A failed search travels as
 * `kInvalidIndex`, and the range checks rely on that value being no smaller than a real count.
 */
#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <set>
#include <string>

#include "effects/vEffect.h"
#include "kernel/MurmurHash3.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"

namespace {

/// A caller that asks for a technique or pass that is not there asks again at every draw: each text is told once.
VRENDER_PRINTF(1, 2) void TellInvalidOnce(const char* format, ...) {
  // Guards the set that callers on different threads share. The text is formatted before the lock
  // is taken, so the lock covers the insertion and the log call alone.
  static std::mutex s_mutex;
  static std::set<std::string> s_told;
  va_list arguments;
  va_start(arguments, format);
  std::string text = ZUN::FormatList(format, arguments);
  va_end(arguments);
  const std::lock_guard lock(s_mutex);
  // The finished text is the key, so two bad indices of one effect are both logged. It goes
  // through "%s" because a percent sign in an effect's name would otherwise be read as a
  // conversion.
  if (s_told.insert(text).second) ZUN::LogDefault(ZUN::kLogWarning, "%s", text.c_str());
}

/// The position of the first element that satisfies `matches`.
template <class List, class Predicate>
uint32_t IndexOf(const List& list, Predicate matches) {
  const auto found = std::ranges::find_if(list, matches);
  return found == list.end() ? vEffect::kInvalidIndex : static_cast<uint32_t>(found - list.begin());
}

template <class List>
uint32_t IndexOfName(const List& list, std::string_view name) {
  return IndexOf(list, [name](const auto& element) { return element.name == name; });
}

// Relies on the handle at position i belonging to the group at position i. An unknown name, or a
// group past the end of the handles, gives a default handle: a name found at index 3 with two
// handles fails 3 < 2.
template <class State>
handletd<State> FindState(const vArray<vEffectStateGroup<State>>& groups, const vArray<handletd<State>>& handles,
                          std::string_view name) {
  const uint32_t index = IndexOfName(groups, name);
  return index < handles.Count() ? handles[index] : handletd<State>();
}

// The ray tracing flag outranks the shaders. A pass with both a compute and a vertex shader counts
// as graphics, and so does one with no shaders at all.
EPipelineType GetPipelineType(const vEffect::Pass& pass) {
  const auto uses = [&](vShader::Stage stage) { return !pass.stageShaders[static_cast<size_t>(stage)].IsEmpty(); };
  if (pass.isRayTracing) return EPipelineType::RayTracing;
  return uses(vShader::Stage::Compute) && !uses(vShader::Stage::Vertex) ? EPipelineType::Compute
                                                                        : EPipelineType::Graphics;
}

}  // namespace

void vEffect::_CreateTechniques() {
  for (const Technique& technique : m_desc.techniques) {
    // This reference stays good through the inner loop, which grows the inner vector alone.
    std::vector<RuntimePass>& runtimePasses = m_runtimeTechniques.emplace_back();
    for (const Pass& pass : technique.passes) {
      RuntimePass& runtimePass = runtimePasses.emplace_back();
      runtimePass.techniqueName = technique.name;
      _CreatePass(pass, runtimePass);
    }
  }
}

void vEffect::_CreatePass(const Pass& pass, RuntimePass& runtimePass) const {
  runtimePass.passName = pass.name;
  runtimePass.isRayTracing = pass.isRayTracing;
  runtimePass.pipelineType = GetPipelineType(pass);
  for (const auto& [texture, state] : pass.textureSamplers) {
    const auto [index, sampler] = GetSampler(state);
    // A texture whose sampler is unknown still gets an entry, holding a default handle.
    runtimePass.textureSamplers[texture] = {index, sampler};
  }
  runtimePass.depthStencilState =
      FindState(m_desc.depthStencilStates, m_depthStencilStateHandles, pass.depthStencilState);
  runtimePass.blendState = FindState(m_desc.blendStates, m_blendStateHandles, pass.blendState);
  runtimePass.rasterizerState = FindState(m_desc.rasterizerStates, m_rasterizerStateHandles, pass.rasterizerState);
}

// A miss gives index 0, which is also a real index, so a caller has to tell a miss by the handle.
std::pair<uint32_t, handletd<vSampler>> vEffect::GetSampler(std::string_view name) const {
  const uint32_t index = IndexOfName(m_desc.samplers, name);
  if (index >= m_samplerHandles.Count()) return {};
  return {index, m_samplerHandles[index]};
}

// An effect whose build stopped early has techniques in its description, but none to offer.

uint32_t vEffect::GetTechniqueIndex(uint32_t nameHash) const {
  // Hashes the names one after another until one fits, so the cost grows with the list. Of two
  // names with the same hash, the first is found.
  const uint32_t index =
      IndexOf(m_desc.techniques, [nameHash](const Technique& each) { return ZUN::HashName(each.name) == nameHash; });
  // With three techniques described and none built, a match at index 1 fails 1 < 0 and becomes
  // `kInvalidIndex`.
  return index < GetTechniqueCount() ? index : kInvalidIndex;
}

uint32_t vEffect::GetTechniqueIndex(const char* name) const {
  // Null is sorted out first, because a string view must not be built from a null pointer.
  const uint32_t index = name ? IndexOfName(m_desc.techniques, name) : kInvalidIndex;
  return index < GetTechniqueCount() ? index : kInvalidIndex;
}

// Gives the name as the description spells it, ready for the exact look-ups. It is not held
// against the run-time count, so `GetTechniqueIndex` can still refuse a technique found here.
const char* vEffect::FindTechniqueIgnoringCase(std::string_view name) const {
  for (const Technique& technique : m_desc.techniques) {
    if (ZUN::EqualsIgnoringCase(technique.name.View(), name)) return technique.name.GetString();
  }
  return nullptr;
}

// Zero for a technique out of range, so a loop over its passes does not run.
uint32_t vEffect::GetPassCount(uint32_t technique) const {
  return technique < GetTechniqueCount() ? static_cast<uint32_t>(m_runtimeTechniques[technique].size()) : 0;
}

uint32_t vEffect::GetPassIndex(uint32_t technique, const char* name) const {
  if (!name || technique >= GetTechniqueCount()) return kInvalidIndex;
  return IndexOfName(m_desc.techniques[technique].passes, name);
}

// The pointer leads into a vector of `m_runtimeTechniques` and goes stale if that vector grows.
// The technique is checked before the pass, since the second message reads the technique's name by
// its index.
vEffect::RuntimePass* vEffect::GetRuntimePass(uint32_t technique, uint32_t pass) {
  if (technique >= GetTechniqueCount()) {
    // Cast to match %d; an index of 0xFFFFFFFF is shown as -1.
    TellInvalidOnce("Technique index %d of effect %s is invalid.", static_cast<int>(technique), m_desc.name.GetString());
    return nullptr;
  }
  if (pass >= GetPassCount(technique)) {
    TellInvalidOnce("Pass index %d of effect %s technique %s is invalid.", static_cast<int>(pass),
                    m_desc.name.GetString(), m_desc.techniques[technique].name.GetString());
    return nullptr;
  }
  return &m_runtimeTechniques[technique][pass];
}
