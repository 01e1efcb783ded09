#include "graphics/vulkan/raytracing/HitGroupFallback.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "graphics/vulkan/raytracing/RayPayloads.h"

namespace gfx {
namespace {

/// A program made, or not, and what was refused while it was tried.
struct Attempt {
  std::unique_ptr<Program> program;
  std::vector<std::string> refused;
};

Attempt Try(const ProgramMaker& make, const vShaderPipeline::Desc& desc) {
  const RefusalCapture capture;
  Attempt attempt{make(desc)};
  attempt.refused = capture.GetTexts();
  return attempt;
}

void TellAsRefused(std::span<const std::string> texts) {
  for (const std::string& text : texts) Refuse("%s", text.c_str());
}

/// The client's shaders of a group, by stage.
class ClientShaders {
 public:
  ClientShaders(const Backend& backend, const vHitGroupShaders& group) {
    for (const handletd<vShader> handle : {group.anyHit, group.closestHit}) {
      const CompiledShader* shader = handle ? backend.programs->shaders.FindLive(handle) : nullptr;
      if (!shader || !shader->IsClient()) continue;
      m_origin = shader->clientOrigin;  // a group's stages are of one pass
      m_stages |= vShader::Bit(shader->reflection.stage);
    }
  }

  bool IsEmpty() const { return m_stages == 0; }
  const std::string& GetOrigin() const { return m_origin; }
  uint32_t GetStages() const { return m_stages; }

 private:
  std::string m_origin;
  uint32_t m_stages = 0;
};

/// Each distinct group of the client's once, in the order of the description.
std::vector<vHitGroupShaders> FindClientGroups(const Backend& backend, const vShaderPipeline::Desc& desc) {
  std::vector<vHitGroupShaders> groups;
  for (const vHitGroupShaders& group : desc.hitGroups) {
    if (std::ranges::count(groups, group) == 0 && !ClientShaders(backend, group).IsEmpty()) groups.push_back(group);
  }
  return groups;
}

/// A client's group that the error effect's traces in place of, and why.
struct Replaced {
  vHitGroupShaders group;
  std::vector<std::string> refused;
};

constexpr const char* kErrorTracesInstead = "the error effect traces in its place";

void TellReplaced(const Backend& backend, const vShaderPipeline::Desc& desc, const Replaced& replaced,
                  const char* instead = kErrorTracesInstead) {
  std::vector<uint32_t> indices;
  for (uint32_t index = 0; index < desc.hitGroups.Count(); ++index) {
    if (desc.hitGroups[index] == replaced.group) indices.push_back(index);
  }
  const ClientShaders client(backend, replaced.group);
  const TracingScope tracing(NameHitGroups(indices));
  const std::string prefix = Program::Describe(desc.name, client.GetOrigin(), client.GetStages()) + " cannot trace";
  Refuse("%s; %s", JoinRefusals(prefix, replaced.refused).c_str(), instead);
}

/// The types of the ray payloads that a group's stages take, each once.
std::vector<std::string> IncomingPayloads(const Backend& backend, const vHitGroupShaders& group) {
  std::vector<std::string> types;
  for (const handletd<vShader> handle : {group.anyHit, group.closestHit}) {
    const CompiledShader* shader = handle ? backend.programs->shaders.FindLive(handle) : nullptr;
    if (!shader) continue;
    std::optional<std::string> incoming = FindRayPayloads(shader->words).incoming;
    if (incoming && std::ranges::count(types, *incoming) == 0) types.push_back(std::move(*incoming));
  }
  return types;
}

/// The types of the payloads of the rays that the program's own stages trace, each once: those of its ray-generation
/// and miss stages, and of the host's hit groups.
std::vector<std::string> TracedPayloads(const Backend& backend, const vShaderPipeline::Desc& desc) {
  std::vector<handletd<vShader>> tracers{desc.shaders[vShader::Index(vShader::Stage::RayGeneration)],
                                         desc.shaders[vShader::Index(vShader::Stage::Miss)]};
  for (const vHitGroupShaders& group : desc.hitGroups) {
    if (ClientShaders(backend, group).IsEmpty()) tracers.insert(tracers.end(), {group.anyHit, group.closestHit});
  }
  std::vector<std::string> types;
  for (const handletd<vShader> handle : tracers) {
    const CompiledShader* shader = handle ? backend.programs->shaders.FindLive(handle) : nullptr;
    if (!shader) continue;
    for (std::string& type : FindRayPayloads(shader->words).traced) {
      if (std::ranges::count(types, type) == 0) types.push_back(std::move(type));
    }
  }
  return types;
}

/// Whether every payload that a group's stages take is of the type of every ray that may run them.
bool TakesTracedPayloads(std::span<const std::string> incoming, std::span<const std::string> traced) {
  return std::ranges::all_of(incoming, [&](const std::string& type) {
    return std::ranges::all_of(traced, [&](const std::string& ray) { return ray == type; });
  });
}

std::string JoinTypes(std::span<const std::string> types) {
  std::string text;
  for (const std::string& type : types) text.append(text.empty() ? "" : " and ").append(type);
  return text;
}

}  // namespace

std::optional<vShaderPipeline::Desc> MatchRayPayloads(const Backend& backend, const vShaderPipeline::Desc& desc) {
  if (!desc.shaders[vShader::Index(vShader::Stage::RayGeneration)]) return std::nullopt;
  const std::vector<vHitGroupShaders> clientGroups = FindClientGroups(backend, desc);
  if (clientGroups.empty()) return std::nullopt;
  const std::vector<std::string> traced = TracedPayloads(backend, desc);

  std::optional<vShaderPipeline::Desc> matched;
  const bool fallbackMatches = TakesTracedPayloads(IncomingPayloads(backend, desc.fallbackHitGroup), traced);
  if (!fallbackMatches && desc.fallbackHitGroup != vHitGroupShaders{}) {
    matched = desc;
    matched->fallbackHitGroup = {};
  }
  for (const vHitGroupShaders& group : clientGroups) {
    const std::vector<std::string> incoming = IncomingPayloads(backend, group);
    if (TakesTracedPayloads(incoming, traced)) continue;
    if (!matched) matched = desc;
    // A group of no shaders writes nothing: the rays that hit its triangles stop there and keep what they carried.
    const vHitGroupShaders instead = fallbackMatches ? desc.fallbackHitGroup : vHitGroupShaders{};
    for (vHitGroupShaders& replaced : matched->hitGroups) {
      if (replaced == group) replaced = instead;
    }
    const std::string why = "its hit stages take a ray payload of " + JoinTypes(incoming) +
                            ", and the rays of its ray-generation program carry " + JoinTypes(traced) +
                            ", past which they would write";
    TellReplaced(backend, desc, {group, {why}},
                 fallbackMatches ? kErrorTracesInstead : "its rays stop at its surfaces and run no shader there");
  }
  return matched;
}

bool HasClientHitGroups(const Backend& backend, const vShaderPipeline::Desc& desc) {
  return desc.shaders[vShader::Index(vShader::Stage::RayGeneration)] && desc.fallbackHitGroup.closestHit &&
         std::ranges::any_of(desc.hitGroups, [&](const vHitGroupShaders& group) {
           return !ClientShaders(backend, group).IsEmpty();
         });
}

std::unique_ptr<Program> CreateReplacingHitGroups(const Backend& backend, const vShaderPipeline::Desc& desc,
                                                  const ProgramMaker& make) {
  Attempt whole = Try(make, desc);
  if (whole.program) {
    TellAsRefused(whole.refused);
    return std::move(whole.program);
  }

  // The engine's stages with each of the client's groups alone show which of them keep the pipeline from being made.
  const std::vector<vHitGroupShaders> clientGroups = FindClientGroups(backend, desc);
  std::vector<Replaced> replaced;
  for (const vHitGroupShaders& group : clientGroups) {
    vShaderPipeline::Desc alone = desc;
    alone.hitGroups.Clear();
    alone.hitGroups.Append(group);
    Attempt attempt = Try(make, alone);
    if (!attempt.program) replaced.push_back({group, std::move(attempt.refused)});
  }
  // Where each can be made alone, they cannot together.
  if (replaced.empty()) {
    for (const vHitGroupShaders& group : clientGroups) replaced.push_back({group, whole.refused});
  }

  vShaderPipeline::Desc withFallbacks = desc;
  for (vHitGroupShaders& group : withFallbacks.hitGroups) {
    if (std::ranges::count(replaced, group, &Replaced::group) != 0) group = desc.fallbackHitGroup;
  }
  Attempt last = Try(make, withFallbacks);
  if (!last.program) {
    TellAsRefused(whole.refused);
    return nullptr;
  }
  for (const Replaced& group : replaced) TellReplaced(backend, desc, group);
  TellAsRefused(last.refused);
  return std::move(last.program);
}

}  // namespace gfx
