/*
 * Records the pipeline binds, descriptor binds and push constants that draws, dispatches and
 * traces need, leaving out what already holds. A draw calls BindGraphics first, then SetConstants
 * for a single draw, or CountMergeable and SetMergedConstants for a run of them; these bind the
 * graphics pipeline, since merging decides which one. Compute follows BindCompute with
 * SetConstants, while TraceRays does all its steps itself. The methods share the selected program
 * and a copy of what was last pushed, and SelectProgram resets what depends on the program.
 */
#include "graphics/vulkan/programs/ProgramBinder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/programs/ProgramStore.h"

namespace gfx {
namespace {

/// Whether the vertex stage can pass the row's offset to the fragment stage, in a location after the varyings. The
/// device's count of components holds the built-in outputs too: up to 7 components, which with the offset's make two
/// locations.
bool HasRoomForRow(const LinkedProgram& program, const vk::PhysicalDeviceLimits& limits) {
  constexpr uint32_t kComponentsPerLocation = 4;
  constexpr uint32_t kLocationsNeeded = 2;
  const uint32_t components = std::min(limits.maxVertexOutputComponents, limits.maxFragmentInputComponents);
  // With 128 components, a program of 30 input locations still fits, as (30 + 2) * 4 = 128, and
  // one of 31 does not.
  return (program.fragmentInputLocations + kLocationsNeeded) * kComponentsPerLocation <= components;
}

/// Only the vertex stage knows its instance, and a per-instance attribute would advance from draw to draw. Merged draws
/// need a row of words.
bool AllowsMerging(const LinkedProgram& program, const VertexInput& input, DrawMerging merging) {
  return program.pushLayout.WordsPerRow(merging) != 0 && !program.Has(vShader::Stage::Geometry) &&
         !program.Has(vShader::Stage::TessEvaluation) &&
         std::ranges::none_of(input.bindings, &VertexInput::Binding::perInstance);
}

size_t MergedIndex(DrawMerging merging) { return merging == DrawMerging::SharesViewWords ? 1 : 0; }

}  // namespace

bool ProgramBinder::BindGraphics(const vxRenderState& state, const RenderStates& states, const VertexInput& input,
                                 const RenderTarget& target) {
  if (!SelectProgram(state.shaderPipeline, vk::PipelineBindPoint::eGraphics)) return false;

  if (const GraphicsChoice choice{&states, &input, &target}; choice != m_choice) {
    // May give the fallback program. m_selected keeps the one that the handle names, so the next
    // draw with that handle still matches it.
    const auto [drawing, chosen] = m_selected->ChooseDrawing(states, input, target);
    const GraphicsPipeline& pipeline = *chosen;
    // m_choice is stored only at the end, so a repeat of a failed choice comes here again instead
    // of passing as bound.
    if (!pipeline.pipeline) return false;
    if (drawing != m_program) {  // its layout differs
      m_program = drawing;
      m_descriptors = nullptr;
      m_hasPushed = false;
    }
    if (pipeline.readsZeroStream) {
      const BufferRecord* zeros = m_backend.programs->placeholders.GetBuffer(false);
      if (!zeros) return false;
      m_commands.bindVertexBuffers(GraphicsPipeline::kZeroStream, zeros->storage->Get(), vk::DeviceSize{0});
    }
    // Only noted here: SetConstants binds it, or SetMergedConstants binds a merged one in its
    // place.
    m_singlePipeline = *pipeline.pipeline;
    m_mergedPipelines = {};
    const LinkedProgram& linked = m_program->GetLinked();
    m_sharesFragmentWords = AllowsMerging(linked, input, DrawMerging::SharesFragmentWords);
    // Where the fragment stage reads no row, the two are one, and the first costs the rasteriser nothing.
    m_sharesViewWords = AllowsMerging(linked, input, DrawMerging::SharesViewWords) && linked.FragmentReadsRows() &&
                        HasRoomForRow(linked, m_backend.device.GetLimits());
    m_isMultiview = target.formats.viewMask != 0;
    m_choice = choice;
  }
  return BindDescriptors(state);
}

bool ProgramBinder::BindCompute(const vxRenderState& state) {
  // Selection comes first, because BindDescriptors reads the program that it sets.
  return SelectProgram(state.shaderPipeline, vk::PipelineBindPoint::eCompute) && BindDescriptors(state);
}

bool ProgramBinder::SetConstants(handletd<vConstantsBlockSet> constants, uint32_t view) {
  if (!m_program) return false;
  // Null for compute and ray-tracing programs, whose pipeline SelectProgram has already bound.
  if (m_singlePipeline) BindPipeline(m_singlePipeline);
  Words words;
  GetWords(constants, view, 0, words.data());
  PushWords(words, m_program->GetLinked().pushLayout.blockCount);
  return true;
}

// Counts the draws from the front that can go as one, at least 1, and says which words they share.
// It needs a bound graphics program, a non-empty span and one of the two sharing flags set, or the
// row size divided by below may be zero.
auto ProgramBinder::CountMergeable(ConstantsSets draws) const -> Mergeable {
  const LinkedProgram& linked = m_program->GetLinked();
  const PushLayout& layout = linked.pushLayout;
  const ConstantsPool& pool = m_backend.programs->constants;
  // Only these slots are compared. The slots after them may differ from draw to draw, since each
  // draw has its own row.
  const auto slots = std::span(linked.blockSlots).first(layout.sharedBlockCount);
  // The first draw's words of the slots compared, found once for the whole run: view slots first, then fragment ones.
  Words firstWords;
  const ConstantsPool::BlockSet first = pool.FindSet(draws.front());
  m_found.clear();
  m_found.reserve(draws.size());  // once for the longest run of a commit, not once for each draw
  m_found.push_back(first);
  // Lets SetMergedConstants recognise the same run by its address and skip finding the sets again.
  m_foundFor = draws.data();
  const Places& firstPlaces = GetPlaces(first.GetMask());
  // Copied out now: firstPlaces refers to the single m_places array, which FindPlaces overwrites
  // for a set with another mask.
  for (size_t i = 0; i < slots.size(); ++i) firstWords[i] = first.GetWordAt(firstPlaces[i]);
  const auto differs = [&](const ConstantsPool::BlockSet& next, size_t begin, size_t end) {
    const Places& places = GetPlaces(next.GetMask());
    for (size_t i = begin; i < end; ++i)
      if (next.GetWordAt(places[i]) != firstWords[i]) return true;
    return false;
  };
  const DrawMerging widest = m_sharesViewWords ? DrawMerging::SharesViewWords : DrawMerging::SharesFragmentWords;
  // Counted with the widest rows, as the kind is not settled until the run ends. If a block held
  // 65536 bytes, rows of 4 words would allow 65536 / 16 = 4096 draws.
  const size_t maxRows = vConstantsBlock::kMaxSize / (layout.WordsPerRow(widest) * sizeof(uint32_t));

  bool sharesFragment = true;
  size_t count = 1;
  for (; count < std::min(draws.size(), maxRows); ++count) {
    const ConstantsPool::BlockSet next = pool.FindSet(draws[count]);
    m_found.push_back(next);
    if (differs(next, 0, layout.viewBlockCount)) break;
    // A differing fragment word turns the whole run to SharesViewWords, after which fragment words
    // are no longer compared. With equal view words and fragment words F F G F, the run is 4 draws
    // if that kind is allowed, and otherwise stops at 2.
    if (sharesFragment && differs(next, layout.viewBlockCount, slots.size())) {
      if (!m_sharesViewWords) break;
      sharesFragment = false;
    }
  }
  return {count, sharesFragment && m_sharesFragmentWords ? DrawMerging::SharesFragmentWords : widest};
}

// Expects a run that CountMergeable accepted for this merging, after a successful BindGraphics. It
// returns false before recording any command, so the draws can still be made singly.
bool ProgramBinder::SetMergedConstants(ConstantsSets draws, DrawMerging merging, uint32_t view) {
  const vk::Pipeline pipeline =
      *m_program->GetGraphicsPipeline(*m_choice.states, *m_choice.input, *m_choice.target, merging).pipeline;
  if (!pipeline) return false;
  m_mergedPipelines[MergedIndex(merging)] = pipeline;

  const PushLayout& layout = m_program->GetLinked().pushLayout;
  const uint32_t firstRowWord = layout.FirstRowWord(merging);
  const uint32_t rowWords = layout.WordsPerRow(merging);
  ConstantsPool& pool = m_backend.programs->constants;
  const auto table = pool.CreateBlock({.size = static_cast<uint32_t>(draws.size() * rowWords * sizeof(uint32_t))});
  auto* row = static_cast<uint32_t*>(pool.Map(table, 0));
  if (!row) return false;
  // Cleared on use, so that a later run at the same address with other contents does not take
  // these sets. The found list may be one longer than the run, as it includes the draw that ended
  // it.
  const bool isFound = std::exchange(m_foundFor, nullptr) == draws.data() && draws.size() <= m_found.size();
  for (size_t i = 0; i < draws.size(); ++i) {
    // Writes a word for each slot from firstRowWord on, so WordsPerRow must be at least that many,
    // or rows would overlap.
    GetWords(isFound ? m_found[i] : pool.FindSet(draws[i]), view, firstRowWord, row);
    row += rowWords;
  }

  BindPipeline(pipeline);
  Words words;
  GetWords(draws.front(), view, 0, words.data());
  // The table's offset takes the place of the first word that varies. With firstRowWord 2, words 0
  // and 1 come from the first draw, word 2 is the offset, and 3 words are pushed.
  words[firstRowWord] = vConstantsBlock::GetOffset(table);
  PushWords(words, firstRowWord + 1);
  return true;
}

bool ProgramBinder::IsMergedBound() const {
  // The null test matters: merged pipelines not yet made are null too, and would match.
  return m_graphicsPipeline && std::ranges::find(m_mergedPipelines, m_graphicsPipeline) != m_mergedPipelines.end();
}

void ProgramBinder::BindPipeline(vk::Pipeline pipeline) {
  // Compute and ray-tracing binds leave this record valid, because Vulkan keeps a pipeline for
  // each bind point.
  if (pipeline != m_graphicsPipeline) m_commands.bindPipeline(vk::PipelineBindPoint::eGraphics, pipeline);
  m_graphicsPipeline = pipeline;
}

void ProgramBinder::GetWords(handletd<vConstantsBlockSet> constants, uint32_t view, uint32_t first,
                             uint32_t* words) const {
  GetWords(m_backend.programs->constants.FindSet(constants), view, first, words);
}

void ProgramBinder::GetWords(const ConstantsPool::BlockSet& blocks, uint32_t view, uint32_t first,
                             uint32_t* words) const {
  const Places& places = GetPlaces(blocks.GetMask());
  for (size_t i = first; i < m_program->GetLinked().blockSlots.size(); ++i) {
    // A multiview draw covers several views at once, so its word stays whole and `view` is
    // ignored.
    const uint32_t word = blocks.GetWordAt(places[i]);
    *words++ = m_isMultiview ? word : BlockWord::SelectView(word, view);
  }
}

auto ProgramBinder::FindPlaces(uint32_t mask) const -> const Places& {
  const std::vector<uint32_t>& slots = m_program->GetLinked().blockSlots;
  // A place depends on both the set's mask and the program's slots, so both are kept as the key of
  // the result.
  for (size_t i = 0; i < slots.size(); ++i) m_places[i] = ConstantsPool::BlockSet::GetPlace(mask, slots[i]);
  m_placesMask = mask;
  m_placesProgram = m_program;
  return m_places;
}

void ProgramBinder::PushWords(const Words& words, uint32_t count) {
  // These starting values make an empty range when no word differs. If words 1 and 3 change, words
  // 1 to 3 go out in one push of 12 bytes, with the unchanged word 2 among them.
  uint32_t firstChanged = count;
  uint32_t changedEnd = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (words[i] == m_pushedWords[i]) continue;
    m_pushedWords[i] = words[i];
    firstChanged = std::min(firstChanged, i);
    changedEnd = i + 1;
  }

  // Compared as bytes: the floats may carry the bits of integers.
  if (!m_hasPushed || std::memcmp(&m_uniforms, &m_pushedUniforms, sizeof m_uniforms) != 0) {
    // Sends m_pushedWords, which the loop above has just brought up to date.
    PushEverything();
  } else if (firstChanged < changedEnd) {
    m_program->Push(m_commands, m_program->GetLinked().pushLayout.WordOffset(firstChanged),
                    (changedEnd - firstChanged) * sizeof(uint32_t), &m_pushedWords[firstChanged]);
  }
}

void ProgramBinder::TraceRays(const vxRenderState& state, handletd<vConstantsBlockSet> constants, uint32_t view,
                              const vCommandData_TraceRays& trace) {
  if (trace.width == 0 || trace.height == 0 || trace.depth == 0) return;
  ProgramStore& store = *m_backend.programs;
  BindingTable* table = store.bindingTables.Find(handletd<vSBT>(trace.shaderBindingTable));
  if (!table || table->GetPipeline() != state.shaderPipeline) {
    return Refuse("a trace is dropped: it has no shader binding table made for its program");
  }
  // Widened before multiplying: in 32 bits, 65536 x 65536 x 1 would wrap to 0 and pass.
  if (uint64_t{trace.width} * trace.height * trace.depth > store.rayTracing.GetMaxLaunchSize()) {
    return Refuse("a trace of %u x %u x %u rays is too large for the device", trace.width, trace.height, trace.depth);
  }

  if (!SelectProgram(state.shaderPipeline, vk::PipelineBindPoint::eRayTracingKHR) || !BindDescriptors(state)) return;
  const auto regions = table->GetRegions(m_backend, store.rayTracing.GetReachableHitRecords());
  if (!regions) return;
  SetConstants(constants, view);
  // The empty region is the one for callable shaders.
  m_commands.traceRaysKHR(regions->rayGeneration, regions->miss, regions->hitGroups, {}, trace.width, trace.height,
                          trace.depth);
}

void ProgramBinder::Invalidate() {
  // Without a selection, the next SelectProgram cannot return early, so it resets the remaining
  // state and binds anew.
  m_selected = nullptr;
  m_program = nullptr;
  m_graphicsPipeline = nullptr;
}

bool ProgramBinder::SelectProgram(handletd<vShaderPipeline> handle, vk::PipelineBindPoint bindPoint) {
  // Compared with m_selected, not m_program, which may be the fallback. A refused handle leaves
  // the former selection in place.
  if (m_selected && handle == m_handle && m_selected->RunsAt(bindPoint)) return true;

  const auto* program = m_backend.programs->programs.Find(handle);
  if (!program || !(*program)->RunsAt(bindPoint)) {
    Refuse("a command is dropped: its shader pipeline is %s", program ? "of another kind" : "missing or deleted");
    return false;
  }
  m_handle = handle;
  m_selected = program->get();
  m_program = m_selected;
  m_choice = {};
  m_singlePipeline = nullptr;
  m_sharesFragmentWords = m_sharesViewWords = false;
  m_isMultiview = false;
  m_descriptors = nullptr;
  m_hasPushed = false;
  // A graphics pipeline must wait for BindGraphics, as it also depends on states, input and
  // target.
  if (bindPoint != vk::PipelineBindPoint::eGraphics) m_commands.bindPipeline(bindPoint, m_program->GetPipeline());
  return true;
}

bool ProgramBinder::BindDescriptors(const vxRenderState& state) {
  if (m_program->GetLinked().resources.empty() || (m_descriptors && state.descriptorSets == m_sets)) return true;

  const vk::DescriptorSet descriptors = m_program->GetDescriptors().Get(state.descriptorSets);
  if (!descriptors) return false;
  // Different client sets can yield the same Vulkan set; then only m_sets is updated, for the test
  // above.
  if (descriptors != m_descriptors) {
    m_commands.bindDescriptorSets(m_program->GetBindPoint(), m_program->GetLayout(), 0, descriptors, {});
  }
  m_descriptors = descriptors;
  m_sets = state.descriptorSets;
  return true;
}

void ProgramBinder::PushEverything() {
  const PushLayout& layout = m_program->GetLinked().pushLayout;
  const vk::DeviceAddress address = m_backend.programs->constants.GetAddress();
  // Zeroed, so that gaps between the parts are pushed as zeros. The layout's size must not exceed
  // kMaxPushBytes.
  std::array<std::byte, Program::kMaxPushBytes> bytes{};
  std::memcpy(bytes.data(), &m_uniforms, PushLayout::kDrawBytes);
  std::memcpy(bytes.data() + layout.addressOffset, &address, sizeof address);
  std::memcpy(bytes.data() + layout.WordOffset(0), m_pushedWords.data(), layout.blockCount * sizeof(uint32_t));
  m_program->Push(m_commands, 0, layout.Size(), bytes.data());
  m_pushedUniforms = m_uniforms;
  m_hasPushed = true;
}

}  // namespace gfx
