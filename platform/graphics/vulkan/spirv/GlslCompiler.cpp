#include "graphics/vulkan/spirv/GlslCompiler.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <spirv-tools/libspirv.hpp>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/compiler/CompilerFence.h"
#include "graphics/vulkan/compiler/CompilerLimits.h"
#include "graphics/vulkan/spirv/ClientCode.h"
#include "graphics/vulkan/spirv/DeepestNesting.h"
#include "graphics/vulkan/spirv/EngineAddressing.h"
#include "graphics/vulkan/spirv/GlslDialect.h"
#include "graphics/vulkan/spirv/GlslFrontEnd.h"
#include "graphics/vulkan/spirv/MacroHints.h"
#include "graphics/vulkan/spirv/VariableSize.h"
#include "kernel/vImmortal.h"
#include "kernel/vProfiler.h"

namespace gfx {
namespace {

/// Work on a thread of its own, which may fail to start: it only saves time. Made after the front end's tables, so
/// that the work has finished when those go; `stop`, where given, cuts it short then.
class Prewarming {
 public:
  explicit Prewarming(std::function<void()> work, std::function<void()> stop = {}) : m_stop(std::move(stop)) {
    try {
      m_thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
    }
  }
  ~Prewarming() {
    if (m_stop) m_stop();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::function<void()> m_stop;
  std::thread m_thread;
};

/// Whether the host has built its own glslang tables, which the first client program needs as much as the processes'
/// (for the engine's part of each stage, which the proofs compile, and for the error effect). A second process that
/// built its tables beside them made them tens of milliseconds later, and the program waited for them. Any thread.
class HostTables {
 public:
  void SetBuilt() { Set(m_isBuilt); }
  /// Ends the waits, for a host that ends.
  void Stop() { Set(m_isStopped); }

  /// Waits until they are built, for `most` at most.
  void Await(std::chrono::milliseconds most) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, most, [&] { return m_isBuilt || m_isStopped; });
  }

 private:
  void Set(bool& flag) {
    const std::lock_guard lock(m_mutex);
    flag = true;
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_isBuilt = false;
  bool m_isStopped = false;
};

/// Never destroyed: threads that wait on it may outlive the statics.
HostTables& GetHostTables() {
  static ZUN::vImmortal<HostTables> s_tables;
  return *s_tables;
}

FrontEndRequest ToRequest(const GlslSource& source) {
  FrontEndRequest request{.stage = source.stage, .name = std::string(source.name), .text = std::string(source.text)};
  request.macros.reserve(source.macros.size());
  for (const vShader::Macro& macro : source.macros) {
    request.macros.push_back({std::string(macro.name.View()), std::string(macro.value.View())});
  }
  if (source.sections) {
    request.sections = source.sections->GetSections();
    request.isClient = !source.sections->GetClientOrigin().empty();
  }
  return request;
}

/// The device's features, which decide the capabilities that client code may declare; null without a device.
const DeviceFeatures* FindDeviceFeatures() {
  const Backend* backend = Backend::Get();
  return backend ? &backend->device.GetFeatures() : nullptr;
}

using DeviceLimits = vk::PhysicalDeviceLimits;
using DeviceLimit = uint32_t DeviceLimits::*;

/// A limit of the device in components: some count locations, of four components each.
struct ComponentLimit {
  DeviceLimit limit = nullptr;
  uint32_t componentsPerUnit = 1;
};

constexpr uint32_t kComponentsPerLocation = 4;

/// Of each raster stage, the limits on its inputs, its outputs and the vertices that it emits.
struct InterfaceLimits {
  vShader::Stage stage;
  ComponentLimit inputs;
  ComponentLimit outputs;
  DeviceLimit outputVertices = nullptr;
};

constexpr InterfaceLimits kInterfaceLimits[] = {
    {vShader::Stage::Vertex,
     {&DeviceLimits::maxVertexInputAttributes, kComponentsPerLocation},
     {&DeviceLimits::maxVertexOutputComponents}},
    {vShader::Stage::TessControl,
     {&DeviceLimits::maxTessellationControlPerVertexInputComponents},
     {&DeviceLimits::maxTessellationControlPerVertexOutputComponents},
     &DeviceLimits::maxTessellationPatchSize},
    {vShader::Stage::TessEvaluation,
     {&DeviceLimits::maxTessellationEvaluationInputComponents},
     {&DeviceLimits::maxTessellationEvaluationOutputComponents}},
    {vShader::Stage::Geometry,
     {&DeviceLimits::maxGeometryInputComponents},
     {&DeviceLimits::maxGeometryOutputComponents},
     &DeviceLimits::maxGeometryOutputVertices},
    {vShader::Stage::Fragment,
     {&DeviceLimits::maxFragmentInputComponents},
     {&DeviceLimits::maxFragmentOutputAttachments, kComponentsPerLocation}},
};

/// What the device lets the stage declare; the least that every device has without one.
StageLimits FindStageLimits(vShader::Stage stage) {
  StageLimits stageLimits;
  const Backend* backend = Backend::Get();
  if (!backend) return stageLimits;
  const DeviceLimits& limits = backend->device.GetLimits();
  stageLimits.geometryInvocations = limits.maxGeometryShaderInvocations;
  stageLimits.geometryTotalComponents = limits.maxGeometryTotalOutputComponents;
  stageLimits.patchComponents = limits.maxTessellationControlPerPatchOutputComponents;
  stageLimits.sampleMaskWords = limits.maxSampleMaskWords;
  stageLimits.clipDistances = limits.maxClipDistances;
  stageLimits.cullDistances = limits.maxCullDistances;
  stageLimits.clipAndCullDistances = limits.maxCombinedClipAndCullDistances;
  stageLimits.minTexelOffset = limits.minTexelOffset;
  stageLimits.maxTexelOffset = static_cast<int32_t>(limits.maxTexelOffset);
  stageLimits.minTexelGatherOffset = limits.minTexelGatherOffset;
  stageLimits.maxTexelGatherOffset = static_cast<int32_t>(limits.maxTexelGatherOffset);
  const auto found = std::ranges::find(kInterfaceLimits, stage, &InterfaceLimits::stage);
  if (found == std::end(kInterfaceLimits)) return stageLimits;
  stageLimits.inputComponents = limits.*found->inputs.limit * found->inputs.componentsPerUnit;
  stageLimits.outputComponents = limits.*found->outputs.limit * found->outputs.componentsPerUnit;
  if (found->outputVertices) stageLimits.outputVertices = limits.*found->outputVertices;
  return stageLimits;
}

/// What the host found of a client stage besides the rule that it breaks.
struct CodeFindings {
  /// The functions that the rules asked of and the host proved the engine's.
  std::vector<std::string> engineFunctions;
};

std::optional<std::string> CheckClientCode(const FrontEndRequest& request, const FrontEndResult& compiled,
                                           const vShaderConcatenation& sections, CodeFindings& findings) {
  VRENDER_PROFILE_SCOPE("vGraphicsCore::CheckClientCode");
  const vShader::Stage stage = request.stage;
  if (compiled.treeRule) return compiled.treeRule;
  if (compiled.words.size() > compiler_limits::kModuleWords) {
    return "is a module of " + std::to_string(compiled.words.size()) + " words, more than the " +
           std::to_string(compiler_limits::kModuleWords) + " that a client stage may have";
  }
  // The process names the engine's addressing functions, which alone the allow-list exempts, and the module declares
  // resources; the host takes its word for none of them, nor for the module's being well formed.
  EngineOrigin origin(request, sections.GetClientTextStart(), compiled);
  if (std::optional<std::string> illFormed = origin.ProveWellFormed()) return illFormed;
  const ParsedModule& module = *origin.WellFormedModule();
  if (const uint64_t bytes = CountOwnVariableBytes(module); bytes > compiler_limits::kOwnVariableBytes) {
    return "declares " + std::to_string(bytes) + " bytes of variables, more than the " +
           std::to_string(compiler_limits::kOwnVariableBytes) + " that a stage may hold";
  }
  if (std::optional<std::string> forged = origin.ProveAddressing()) return forged;
  const std::unordered_set<std::string_view> addressing(compiled.addressingFunctions.begin(),
                                                        compiled.addressingFunctions.end());
  const ClientStage code{.stage = stage,
                         .words = compiled.words,
                         .module = &module,
                         .isAddressing = [&](std::string_view function) { return addressing.contains(function); },
                         .isEngines = [&](std::string_view function) { return origin.ProveEngines(function); },
                         .blockBytes = [&](std::string_view block) { return sections.FindBlockBytes(block); },
                         .isClientBuffer = [&](std::string_view buffer) { return sections.IsClientBuffer(buffer); },
                         .features = FindDeviceFeatures(),
                         .limits = FindStageLimits(stage)};
  std::optional<std::string> broken = FindBrokenCodeRule(code);
  const std::span<const std::string> proven = origin.ProvenFunctions();
  findings.engineFunctions.assign(proven.begin(), proven.end());
  if (broken) return broken;
  if (std::optional<std::string> forged = origin.ProveSpecializations()) return forged;
  return origin.ProveResources();
}

/// An engine's own program. Where memory runs out inside glslang, this one does not compile; the next may.
FrontEndResult CompileInHost(const FrontEndRequest& request) {
  try {
    return CompileFrontEnd(request);
  } catch (const std::bad_alloc&) {
    return {.outcome = FrontEndResult::Outcome::DoesNotCompile, .message = "memory ran out while it compiled"};
  }
}

/// What a compiler's process says of a stage, or a refusal of one that holds names that its module gives, as the host
/// tells it: a process taken over could write any bytes there, terminal controls, lines that look like the host's own
/// and megabytes, which the host would keep among the texts that it has told. Control characters become '?', and the
/// text ends at kToldBytes.
std::string AsTold(std::string_view text) {
  constexpr size_t kToldBytes = 16 << 10;
  std::string told(text.substr(0, kToldBytes));
  std::ranges::replace_if(
      told, [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; }, '?');
  if (text.size() > kToldBytes) told += " (cut at " + std::to_string(kToldBytes) + " bytes)";
  return told;
}

/// Whether the source names a stage; logs why not.
bool IsStage(const GlslSource& source) {
  const uint32_t stage = vShader::Index(source.stage);
  if (stage < vShader::kStageCount) return true;
  Refuse("shader \"%s\": %u is no stage", std::string(source.name).c_str(), stage);
  return false;
}

/// What a compiled stage gives once the host has checked it, or nothing with a message.
std::optional<std::vector<uint32_t>> Accept(const GlslSource& source, const FrontEndRequest& request,
                                            FrontEndResult compiled) {
  const uint32_t stage = vShader::Index(source.stage);
  const std::string origin = source.sections ? source.sections->GetClientOrigin() : std::string();
  // A client effect's messages name the effect, which the engine knows and its callers may not.
  const std::string prefix = origin.empty() ? std::string() : origin + ": ";
  if (compiled.outcome != FrontEndResult::Outcome::Compiled) {
    const bool passedLimit = compiled.outcome == FrontEndResult::Outcome::PassedLimit;
    if (passedLimit && compiled.message.starts_with(kPassesStackLimit))
      compiled.message += DescribeDeepestNesting(request.text, request.sections);
    std::string told = NameMainAsWritten(AsTold(compiled.message));
    // A client's macro is written in its effect's file, away from the line that the compiler blames.
    if (!passedLimit && source.sections) {
      if (const std::string macros = DescribeMacrosAt(compiled.message, request.text, *source.sections);
          !macros.empty()) {
        told.erase(told.find_last_not_of(' ') + 1);
        told += macros;
      }
    }
    Refuse(passedLimit ? "%s%s \"%s\" is refused: it %s" : "%s%s \"%s\" does not compile: %s", prefix.c_str(),
           vShader::ShaderNames[stage], std::string(source.name).c_str(), told.c_str());
    return std::nullopt;
  }
  if (origin.empty()) return std::move(compiled.words);

  CodeFindings findings;
  const std::optional<std::string> rule = CheckClientCode(request, compiled, *source.sections, findings);
  WitnessClientCode({.stage = source.stage,
                     .words = compiled.words,
                     .isAccepted = !rule,
                     .engineAddressing = rule ? std::span<const std::string>() : compiled.addressingFunctions,
                     .engineFunctions = findings.engineFunctions});
  if (rule) {
    Refuse("%s%s is refused: it %s", prefix.c_str(), vShader::ShaderNames[stage], AsTold(*rule).c_str());
    return std::nullopt;
  }
  // Its indices are kept in bounds where it is linked (StageLinker.h), which reads the module anyway.
  return std::move(compiled.words);
}

/// Runs `work` for each of `indices` side by side, and `meanwhile`: each on a thread of its own but the last, which
/// runs on the caller's, `meanwhile` where there is one and else the last of `indices`. Not on the task pool: the first
/// task that a thread runs there has the library ask for the thread's stack, which glibc finds, for the process's first
/// thread, by reading the map of its memory, milliseconds in a host that has started a device; the first client
/// program would pay it.
void RunSideBySide(std::span<const size_t> indices, const std::function<void(size_t)>& work,
                   const std::function<void()>& meanwhile) {
  std::vector<std::jthread> threads;
  const size_t onThreads = meanwhile || indices.empty() ? indices.size() : indices.size() - 1;
  for (size_t position = 0; position < onThreads; ++position) {
    try {
      threads.emplace_back(work, indices[position]);
    } catch (const std::system_error&) {
      work(indices[position]);
    }
  }
  if (meanwhile) {
    meanwhile();
  } else if (!indices.empty()) {
    work(indices.back());
  }
}

/// Results that one thread hands to another, by the stage's index.
class HandedResults {
 public:
  explicit HandedResults(size_t count) : m_results(count) {}

  void Put(size_t index, FrontEndResult result) {
    const std::lock_guard lock(m_mutex);
    m_results[index] = std::move(result);
    m_put.notify_all();
  }

  /// Waits for the result of the stage, once.
  FrontEndResult Take(size_t index) {
    std::unique_lock lock(m_mutex);
    m_put.wait(lock, [&] { return m_results[index].has_value(); });
    return std::move(*m_results[index]);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_put;
  std::vector<std::optional<FrontEndResult>> m_results;
};

/// Gives client stages to the compiler's processes, as far as these take them side by side, and each of the rest to
/// the first process that a stage gives back, before the host has checked that stage; hands each result on as it
/// comes. On a thread of its own, which holds the processes, so that a process that is free takes the next stage while
/// the caller still does the host's work.
void RelayClientStages(std::span<const FrontEndRequest> requests, std::span<const size_t> stages,
                       HandedResults& results) {
  std::vector<std::optional<CompilerFence::Started>> started(stages.size());
  size_t next = 0;  // the first stage not started
  const auto startNext = [&] {
    for (; next < stages.size(); ++next) {
      started[next] = CompilerFence::Start(requests[stages[next]]);
      if (!started[next]) return;  // the rest wait their turn
    }
  };
  startNext();
  for (size_t position = 0; position < stages.size(); ++position) {
    FrontEndResult result;
    try {
      result = started[position] ? CompilerFence::Finish(std::move(*started[position]))
                                 : CompilerFence::Compile(requests[stages[position]]);
    } catch (const std::bad_alloc&) {
      result = {.outcome = FrontEndResult::Outcome::DoesNotCompile, .message = "memory ran out while it compiled"};
    }
    next = std::max(next, position + 1);
    try {
      startNext();
    } catch (const std::bad_alloc&) {
      // The stage waits its turn.
    }
    results.Put(stages[position], std::move(result));
  }
}

/// Compiles a program's client stages in one process, one after the other, where there are several: on one processor
/// the process and the host then take turns once for them all, rather than once for each, finding each other's caches
/// cold each time. Puts each result at its stage's index.
void CompileClientStagesInTurn(std::span<const FrontEndRequest> requests,
                               std::vector<std::optional<FrontEndResult>>& results) {
  std::vector<size_t> at;
  for (size_t index = 0; index < requests.size(); ++index) {
    if (requests[index].isClient && vShader::Index(requests[index].stage) < vShader::kStageCount) at.push_back(index);
  }
  if (at.size() < 2) return;
  std::vector<FrontEndResult> compiled;
  try {
    // A program whose stages are all the client's, as most are, gives them as they stand: each holds a whole text.
    if (at.size() == requests.size()) {
      compiled = CompilerFence::CompileInTurn(requests);
    } else {
      std::vector<FrontEndRequest> clientRequests;
      clientRequests.reserve(at.size());
      for (const size_t index : at) clientRequests.push_back(requests[index]);
      compiled = CompilerFence::CompileInTurn(clientRequests);
    }
  } catch (const std::bad_alloc&) {
    return;  // each compiles on its own
  }
  for (size_t position = 0; position < at.size(); ++position) results[at[position]] = std::move(compiled[position]);
}

}  // namespace

std::optional<std::vector<uint32_t>> CompileGlsl(const GlslSource& source) {
  std::optional<std::vector<uint32_t>> compiled;
  CompileGlslStages({&source, 1},
                    [&](size_t, std::optional<std::vector<uint32_t>> words) { compiled = std::move(words); });
  return compiled;
}

void CompileGlslStages(std::span<const GlslSource> sources, const AcceptedStage& accepted,
                       const std::function<void()>& meanwhile) {
  // glslang was not written for hostile input: only the engine's own programs are compiled in the host.
  std::vector<FrontEndRequest> requests;
  requests.reserve(sources.size());
  for (const GlslSource& source : sources) requests.push_back(ToRequest(source));
  // On one processor, stages side by side only take turns on it, each process's caches evicting the other's: one
  // after the other they finish sooner.
  const bool goesSideBySide = sources.size() > 1 && CompilerFence::CountUsableProcessors() > 1;
  std::vector<size_t> clientStages;
  for (size_t index = 0; index < sources.size() && goesSideBySide; ++index) {
    if (requests[index].isClient && vShader::Index(sources[index].stage) < vShader::kStageCount) {
      clientStages.push_back(index);
    }
  }
  HandedResults fromProcesses(sources.size());
  std::jthread relay;
  try {
    if (!clientStages.empty()) relay = std::jthread([&] { RelayClientStages(requests, clientStages, fromProcesses); });
  } catch (const std::system_error&) {
    clientStages.clear();  // compiled in turn below
  }
  // While the processes compile, the host compiles the engine's part of each client stage, which the proofs need, and
  // the engine's own stages, side by side, and the caller does its own work.
  std::vector<size_t> hostWork;
  for (size_t index = 0; index < sources.size(); ++index) {
    if (goesSideBySide && vShader::Index(sources[index].stage) < vShader::kStageCount) hostWork.push_back(index);
  }
  std::vector<std::optional<FrontEndResult>> compiledInHost(sources.size());
  RunSideBySide(
      hostWork,
      [&](size_t index) {
        if (!requests[index].isClient) {
          compiledInHost[index] = CompileInHost(requests[index]);
          return;
        }
        try {
          EngineOrigin::Prepare(requests[index], sources[index].sections->GetClientTextStart());
        } catch (const std::bad_alloc&) {
          // It only saves time: a proof compiles what it needs when it finds nothing prepared.
        }
      },
      meanwhile);

  if (!goesSideBySide) CompileClientStagesInTurn(requests, compiledInHost);

  for (size_t index = 0; index < sources.size(); ++index) {
    const FrontEndRequest& request = requests[index];
    if (!IsStage(sources[index])) {
      accepted(index, std::nullopt);
      continue;
    }
    const bool isRelayed = std::ranges::binary_search(clientStages, index);
    FrontEndResult result = isRelayed               ? fromProcesses.Take(index)
                            : compiledInHost[index] ? std::move(*compiledInHost[index])
                            : request.isClient      ? CompilerFence::Compile(request)
                                                    : CompileInHost(request);
    accepted(index, Accept(sources[index], request, std::move(result)));
  }
}

void PrepareClientCompiler() {
  // A vertex and a fragment stage, which compile side by side. Starting a process takes the caller a millisecond or
  // two. The second starts once the first and the host have built their tables, which the first program waits for;
  // the first process takes its stages in turn meanwhile.
  constexpr uint32_t kStagesSideBySide = 2;
  static const Prewarming s_processes(
      [] {
        CompilerFence::Prewarm(1);
        GetHostTables().Await(compiler_limits::kWaitTime);
        CompilerFence::Prewarm(kStagesSideBySide);
      },
      [] {
        GetHostTables().Stop();
        CompilerFence::StopPrewarming();
      });
}

void PrewarmGlslCompiler() {
  InitializeFrontEnd();
  // The tables of built-in names that the first compilation of the process builds take tens of milliseconds; those
  // of every raster stage come with any one of them.
  static const Prewarming s_prewarming([] {
    try {
      static_cast<void>(
          CompileFrontEnd({.stage = vShader::Stage::Vertex, .name = "prewarming", .text = "void main() {}"}));
    } catch (const std::bad_alloc&) {
      // The first real compilation builds the tables then.
    }
    GetHostTables().SetBuilt();
  });
}

bool ValidateSpirv(std::span<const uint32_t> words, std::string_view name) {
  std::string fault;
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
    if (fault.empty()) fault = message;
  });
  spvtools::ValidatorOptions options;
  options.SetScalarBlockLayout(true);
  if (tools.Validate(words.data(), words.size(), options)) return true;
  while (fault.ends_with('\n')) fault.pop_back();  // the validator ends a message that shows an instruction so
  Refuse("shader \"%s\" is not valid for Vulkan: %s", std::string(name).c_str(), fault.c_str());
  return false;
}

}  // namespace gfx
