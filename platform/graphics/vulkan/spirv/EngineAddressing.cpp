#include "graphics/vulkan/spirv/EngineAddressing.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>

#include <glslang/SPIRV/spirv.hpp>
#include "graphics/vulkan/spirv/FunctionMatch.h"

#include "graphics/vulkan/spirv/GlslDialect.h"
#include "kernel/vIdentifiers.h"
#include "kernel/vProfiler.h"

namespace gfx {

/// What the host made of the engine's part of a stage.
struct EngineReference {
  std::optional<ParsedModule> module;
  /// Its functions that the engine's addressing sections define.
  std::set<std::string, std::less<>> functions;
  /// Its global variables by their first debug names, each name's in the module's order.
  std::unordered_map<std::string, std::vector<ParsedModule::GlobalVariable>> variablesByName;
  /// Why there is no module.
  std::string fault;
};

namespace {

using Section = vShaderConcatenation::Section;
using ZUN::IsIdentifierCharacter;

/// Engine texts differ by effect and options; a host has a few dozen at most.
constexpr size_t kMostReferences = 64;
constexpr std::string_view kStandInSection = "the engine's stand-ins for client functions";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

/// A declaration of a function that stands on a line of its own at the start of a line, outside any function: the
/// engine declares the client functions that it calls so, and none of their bodies matters to the engine's own
/// functions.
struct Prototype {
  std::string_view name;
  std::string_view type;  ///< what it returns
  std::string_view line;  ///< without the blanks around it
};

std::vector<Prototype> ListPrototypes(std::string_view text) {
  std::vector<Prototype> prototypes;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trim(text.substr(start, end - start));
    const bool isIndented = line.data() != text.data() + start;
    start = end + 1;
    if (isIndented || !line.ends_with(");")) continue;
    const size_t open = line.find('(');
    const std::string_view head = Trim(line.substr(0, open));
    const size_t space = head.find_last_of(" \t");
    if (space == std::string_view::npos) continue;
    const std::string_view type = Trim(head.substr(0, space));
    const std::string_view name = head.substr(space + 1);
    const auto isWord = [](std::string_view word) {
      return !word.empty() && std::ranges::all_of(word, IsIdentifierCharacter);
    };
    if (!isWord(type) || type == "return" || !isWord(name)) continue;
    prototypes.push_back({.name = name, .type = type, .line = line});
  }
  return prototypes;
}

/// A body for each of the prototypes whose function `isStoodIn`, once for each declaration.
template <class IsStoodIn>
std::string WriteStandIns(std::span<const Prototype> prototypes, const IsStoodIn& isStoodIn) {
  std::vector<std::string> standIns;
  for (const Prototype& prototype : prototypes) {
    if (!isStoodIn(prototype.name)) continue;
    const std::string head(prototype.line.substr(0, prototype.line.size() - 1));
    const std::string type(prototype.type);
    standIns.push_back(type == "void" ? head + " {}" : head + " { " + type + " vrStandIn; return vrStandIn; }");
  }
  std::sort(standIns.begin(), standIns.end());
  standIns.erase(std::unique(standIns.begin(), standIns.end()), standIns.end());
  std::string joined;
  for (const std::string& standIn : standIns) joined += standIn + "\n";
  return joined;
}

/// What the client's text declares of a tessellation stage's patch, which glslang will not link a stage without, and
/// which no text of the engine's declares: the engine's part of the stage compiles with it as the whole stage would.
/// It changes no resource, which is what the engine's part is compiled for.
std::string_view WritePatchStandIn(vShader::Stage stage) {
  if (stage == vShader::Stage::TessControl) return "layout(vertices = 1) out;\n";
  if (stage == vShader::Stage::TessEvaluation) return "layout(triangles) in;\n";
  return {};
}

/// Where the parenthesis that opens at `open` closes, or the end of the text.
size_t FindClosingParenthesis(std::string_view text, size_t open) {
  uint32_t depth = 0;
  for (size_t at = open; at < text.size(); ++at) {
    if (text[at] == '(') ++depth;
    if (text[at] == ')' && --depth == 0) return at;
  }
  return text.size();
}

/// The one word that a line `#define NAME WORD` gives, with the name; nothing for any other line.
std::optional<std::pair<std::string_view, std::string_view>> ReadAlias(std::string_view line) {
  const size_t nameStart = line.find_first_not_of(" \t");
  const size_t nameEnd = line.find_first_of(" \t(", nameStart);
  if (nameEnd == std::string_view::npos || line[nameEnd] == '(') return std::nullopt;
  const std::string_view word = Trim(line.substr(nameEnd));
  if (word.empty() || !std::ranges::all_of(word, IsIdentifierCharacter)) return std::nullopt;
  return std::pair(line.substr(nameStart, nameEnd - nameStart), word);
}

/// The names that the text gives a body as far as its words show, outside comments: each that a parenthesis and a
/// brace follow, and what a macro of one word that was defined ahead of it makes of that name.
std::set<std::string_view, std::less<>> FindBodies(std::string_view text) {
  std::set<std::string_view, std::less<>> bodies;
  std::map<std::string_view, std::string_view> aliases;
  const auto addBody = [&](std::string_view name) {
    for (size_t step = 0; step <= aliases.size(); ++step) {
      bodies.insert(name);
      const auto alias = aliases.find(name);
      if (alias == aliases.end()) break;
      name = alias->second;
    }
  };
  ZUN::ForEachIdentifier(text, [&](std::string_view word, size_t at) {
    const size_t end = at + word.size();
    if (word == "define" && at > 0 && text[at - 1] == '#') {
      if (const auto alias = ReadAlias(text.substr(end, text.find('\n', end) - end)))
        aliases[alias->first] = alias->second;
      return false;
    }
    const size_t open = text.find_first_not_of(" \t", end);
    if (open == std::string_view::npos || text[open] != '(') return false;
    const size_t next = text.find_first_not_of(" \t\r\n", FindClosingParenthesis(text, open) + 1);
    if (next != std::string_view::npos && text[next] == '{') addBody(word);
    return false;
  });
  return bodies;
}

FrontEndResult CompileEngineText(const FrontEndRequest& request) {
  try {
    return CompileEngineFrontEnd(request);
  } catch (const std::bad_alloc&) {
    return {.outcome = FrontEndResult::Outcome::DoesNotCompile, .message = "memory ran out while it compiled"};
  }
}

/// The engine's part of the stage, as a client stage of its own: the same prologue, macros and markers, and the
/// engine's sections, followed by stand-ins where the client's text would define what the engine calls.
EngineReference CompileReference(const FrontEndRequest& request, uint64_t clientTextStart) {
  VRENDER_PROFILE_SCOPE("vGraphicsCore::CompileEngineAddressing");
  FrontEndRequest engine{.stage = request.stage, .name = request.name, .macros = request.macros, .isClient = true};
  engine.text = request.text.substr(0, std::min<uint64_t>(clientTextStart, request.text.size()));
  if (!engine.text.empty() && engine.text.back() != '\n') engine.text += '\n';
  const auto standInLine = static_cast<uint32_t>(std::ranges::count(engine.text, '\n') + 1);
  for (const Section& section : request.sections) {
    if (section.firstLine < standInLine) engine.sections.push_back(section);
  }
  engine.sections.push_back({.name = std::string(kStandInSection), .firstLine = standInLine});
  engine.text += WritePatchStandIn(request.stage);

  // Every function is kept, as the engine's text defines it, whether or not the client's code would call it; glslang
  // would fail on one that calls a function without a body, called or not. The text declares what it calls of the
  // client's on lines of their own, and gives no body to those: given one each where its words show none, it
  // compiles, unless those words deceive. Then glslang names what it calls without a body, at the cost of a parse.
  const std::string written = ToVulkanGlsl(engine).prologue + engine.text;
  const std::vector<Prototype> prototypes = ListPrototypes(written);
  const std::set<std::string_view, std::less<>> bodies = FindBodies(written);
  const auto isGuessed = [&](std::string_view name) { return !bodies.contains(name); };
  FrontEndRequest guessed = engine;
  guessed.text += WriteStandIns(prototypes, isGuessed);
  FrontEndResult compiled = CompileEngineText(guessed);
  if (compiled.outcome != FrontEndResult::Outcome::Compiled) {
    std::vector<std::string> undefined;
    try {
      undefined = FindUndefinedFunctions(engine);
    } catch (const std::bad_alloc&) {
      return {.fault = "memory ran out while it compiled"};
    }
    for (std::string& name : undefined) name = name.substr(0, name.find('('));
    for (const std::string& name : undefined) {
      if (std::ranges::find(prototypes, std::string_view(name), &Prototype::name) == prototypes.end()) {
        return {.fault = "it calls " + name + ", which it neither defines nor declares on a line of its own"};
      }
    }
    const auto isUndefined = [&](std::string_view name) {
      return std::ranges::find(undefined, name) != undefined.end();
    };
    // The same stand-ins would fail the same way.
    const bool isSameGuess = std::ranges::all_of(prototypes, [&](const Prototype& prototype) {
      return isGuessed(prototype.name) == isUndefined(prototype.name);
    });
    if (!isSameGuess) {
      engine.text += WriteStandIns(prototypes, isUndefined);
      compiled = CompileEngineText(engine);
    }
  }
  if (compiled.outcome != FrontEndResult::Outcome::Compiled) return {.fault = compiled.message};
  std::optional<ParsedModule> module = ParsedModule::Parse(compiled.words);
  if (!module) return {.fault = "glslang made no module that can be read"};
  EngineReference reference{.functions = {compiled.addressingFunctions.begin(), compiled.addressingFunctions.end()}};
  for (const ParsedModule::GlobalVariable& variable : module->GlobalVariables()) {
    reference.variablesByName[module->FirstName(variable.id)].push_back(variable);
  }
  reference.module = std::move(module);
  return reference;
}

/// What a reference was compiled from: the stage, its macros and the engine's part of its text.
struct ReferenceSource {
  vShader::Stage stage;
  std::vector<FrontEndRequest::Macro> macros;
  std::string engineText;
  std::shared_ptr<const EngineReference> reference;

  /// Compares the whole text only where all else agrees: a hash of it would read all of its tens of kilobytes for
  /// every stage.
  bool IsOf(const FrontEndRequest& request, std::string_view text) const {
    const auto isSameMacro = [](const FrontEndRequest::Macro& a, const FrontEndRequest::Macro& b) {
      return a.name == b.name && a.value == b.value;
    };
    return stage == request.stage && engineText.size() == text.size() &&
           std::ranges::equal(macros, request.macros, isSameMacro) && engineText == text;
  }
};

std::shared_ptr<const EngineReference> FindReference(const FrontEndRequest& request, uint64_t clientTextStart) {
  static std::mutex s_mutex;
  static std::vector<ReferenceSource> s_references;
  const std::string_view text =
      std::string_view(request.text).substr(0, std::min<uint64_t>(clientTextStart, request.text.size()));
  const auto find = [&]() -> std::shared_ptr<const EngineReference> {
    const auto found = std::ranges::find_if(s_references, [&](const ReferenceSource& source) {
      return source.IsOf(request, text);
    });
    return found == s_references.end() ? nullptr : found->reference;
  };
  {
    const std::lock_guard lock(s_mutex);
    if (auto found = find()) return found;
  }
  // Outside the lock: two threads may compile one text, and keep either.
  auto reference = std::make_shared<const EngineReference>(CompileReference(request, clientTextStart));
  const std::lock_guard lock(s_mutex);
  if (auto found = find()) return found;
  if (s_references.size() >= kMostReferences) s_references.clear();
  s_references.push_back({request.stage, request.macros, std::string(text), reference});
  return reference;
}

/// The first element that `matches`, or null.
template <class Element, class Predicate>
const Element* FindIf(const std::vector<Element>& elements, const Predicate& matches) {
  const auto found = std::ranges::find_if(elements, matches);
  return found == elements.end() ? nullptr : &*found;
}

std::string_view ShortName(std::string_view name) { return name.substr(0, name.find('(')); }

/// Where a variable of each invocation lies, or one of the stage's interfaces: none of them is bound.
constexpr spv::StorageClass kInvocationStorage[] = {
    spv::StorageClassInput,           spv::StorageClassOutput,          spv::StorageClassPrivate,
    spv::StorageClassFunction,        spv::StorageClassRayPayloadKHR,   spv::StorageClassIncomingRayPayloadKHR,
    spv::StorageClassHitAttributeKHR, spv::StorageClassCallableDataKHR, spv::StorageClassIncomingCallableDataKHR,
};

bool IsResource(const ParsedModule::GlobalVariable& variable) {
  return std::ranges::find(kInvocationStorage, static_cast<spv::StorageClass>(variable.storage)) ==
         std::end(kInvocationStorage);
}

/// An output of a fragment stage, other than a built-in, writes an attachment of the pass: the one at its location, or
/// with its index the second source of a blend.
bool IsAttachmentOutput(const ParsedModule& module, const ParsedModule::GlobalVariable& variable) {
  return variable.storage == spv::StorageClassOutput && !module.IsDecorated(variable.id, spv::DecorationBuiltIn);
}

/// What a variable of UniformConstant storage holds, as GLSL calls it.
std::string_view DescribeOpaque(const ParsedModule& module, uint32_t type) {
  // An array's element follows its result; an image's dimension and whether it is sampled, its sampled type.
  constexpr size_t kDimension = 1, kSampled = 5;
  for (uint32_t depth = 0; depth < 2; ++depth) {
    const auto definition = module.DefineType(type);
    if (!definition) break;
    const uint32_t op = definition->first;
    const std::span<const uint32_t> operands = definition->second;
    const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : ~0u; };
    switch (op) {
      case spv::OpTypeArray:
      case spv::OpTypeRuntimeArray: type = operand(0); continue;
      case spv::OpTypeSampler:
      case spv::OpTypeSampledImage: return "sampler";
      case spv::OpTypeAccelerationStructureKHR: return "acceleration structure";
      case spv::OpTypeImage:
        if (operand(kDimension) == spv::DimSubpassData) return "input attachment";
        if (operand(kDimension) == spv::DimBuffer) return "texture buffer";
        return operand(kSampled) == 2 ? "image" : "texture";
      default: return "resource";
    }
  }
  return "resource";
}

std::string DescribeResource(const ParsedModule& module, const ParsedModule::GlobalVariable& variable) {
  std::string_view kind;
  switch (static_cast<spv::StorageClass>(variable.storage)) {
    case spv::StorageClassUniform: kind = "uniform block"; break;
    case spv::StorageClassStorageBuffer: kind = "storage buffer"; break;
    case spv::StorageClassShaderRecordBufferKHR: kind = "shader record"; break;
    // Loose uniforms join them, in one block of glslang's naming.
    case spv::StorageClassPushConstant: return "push constants other than the engine's";
    case spv::StorageClassUniformConstant: kind = DescribeOpaque(module, variable.type); break;
    case spv::StorageClassOutput: kind = "fragment output"; break;
    default: kind = "resource"; break;
  }
  // A block goes by the name that follows `uniform` or `buffer`, as a constant buffer's file does.
  const bool isBlock =
      variable.storage != spv::StorageClassUniformConstant && variable.storage != spv::StorageClassOutput;
  std::string name = module.FirstName(isBlock ? variable.type : variable.id);
  if (name.empty()) name = module.FirstName(variable.id);
  if (name.empty()) return "a " + std::string(kind) + " without a name";
  return "the " + std::string(kind) + " " + name;
}

/// The specialization ids that the module's decorations give, each with the id that it decorates, in the module's order.
std::vector<std::pair<uint32_t, uint32_t>> ListSpecIds(const ParsedModule& module) {
  constexpr size_t kWords = 4;  // the opcode, the target, the decoration and the id
  std::vector<std::pair<uint32_t, uint32_t>> ids;
  for (const ParsedModule::Instruction& instruction : module.Instructions()) {
    if (instruction.op != spv::OpDecorate || instruction.words.size() != kWords ||
        instruction.words[2] != spv::DecorationSpecId) {
      continue;
    }
    ids.emplace_back(instruction.words[3], instruction.words[1]);
  }
  return ids;
}

const ParsedModule::Instruction* FindGlobalDefinition(const ParsedModule& module, uint32_t id) {
  const auto found = std::ranges::find_if(module.Instructions(), [&](const ParsedModule::Instruction& instruction) {
    return !instruction.isInFunction && instruction.result == id;
  });
  return found == module.Instructions().end() ? nullptr : &*found;
}

/// Whether two constants are the same scalar specialization constant: made alike, of types defined alike (a scalar's
/// type holds no ids), with the same default.
bool IsSameSpecialization(const ParsedModule& reference, uint32_t referenceConstant, const ParsedModule& module,
                          uint32_t constant) {
  const ParsedModule::Instruction* const engines = FindGlobalDefinition(reference, referenceConstant);
  const ParsedModule::Instruction* const claimed = FindGlobalDefinition(module, constant);
  if (!engines || !claimed || engines->op != claimed->op) return false;
  constexpr size_t kDefault = 2;  // after the type and the result
  if (!std::ranges::equal(engines->Operands().subspan(kDefault), claimed->Operands().subspan(kDefault))) return false;
  const auto engineType = reference.DefineType(engines->type);
  const auto claimedType = module.DefineType(claimed->type);
  return engineType && claimedType && engineType->first == claimedType->first &&
         std::ranges::equal(engineType->second, claimedType->second);
}

}  // namespace

EngineOrigin::EngineOrigin(const FrontEndRequest& request, uint64_t clientTextStart, const FrontEndResult& compiled)
    : m_request(request), m_clientTextStart(clientTextStart), m_compiled(compiled) {}

EngineOrigin::~EngineOrigin() = default;

void EngineOrigin::Prepare(const FrontEndRequest& request, uint64_t clientTextStart) {
  static_cast<void>(FindReference(request, clientTextStart));
}

const EngineReference& EngineOrigin::GetReference() {
  if (!m_reference) m_reference = FindReference(m_request, m_clientTextStart);
  return *m_reference;
}

const ParsedModule* EngineOrigin::GetModule(ParsedModule::Scope scope) {
  // A stage with addressing code has it compared, and is read whole at once.
  if (!m_compiled.addressingFunctions.empty()) scope = ParsedModule::Scope::Whole;
  if (!m_parsedScope || (*m_parsedScope == ParsedModule::Scope::Globals && scope == ParsedModule::Scope::Whole)) {
    m_module = ParsedModule::View(m_compiled.words, scope);
    m_parsedScope = scope;
  }
  return m_module ? &*m_module : nullptr;
}

std::optional<std::string> EngineOrigin::ProveWellFormed() {
  if (!GetModule(ParsedModule::Scope::Whole)) return "is no SPIR-V module that can be read";
  return std::nullopt;
}

const ParsedModule* EngineOrigin::WellFormedModule() const { return m_module ? &*m_module : nullptr; }

bool EngineOrigin::ProveEngines(std::string_view function) {
  if (std::ranges::find(m_proven, function) != m_proven.end()) return true;
  const EngineReference& reference = GetReference();
  const ParsedModule* module = GetModule(ParsedModule::Scope::Whole);
  if (!reference.module || !module) return false;
  const std::vector<uint32_t> engines = reference.module->FunctionsNamed(function);
  const std::vector<uint32_t> claimed = module->FunctionsNamed(function);
  if (engines.size() != 1 || claimed.size() != 1 ||
      !FunctionMatcher(*reference.module, *module).Matches(engines.front(), claimed.front())) {
    return false;
  }
  m_proven.emplace_back(function);
  return true;
}

std::optional<std::string> EngineOrigin::ProveAddressing() {
  if (m_compiled.addressingFunctions.empty()) return std::nullopt;
  const EngineReference& reference = GetReference();
  if (!reference.module) {
    return "has functions that its compiler says are the engine's addressing code, which the host could not compile "
           "to compare them with: " +
           reference.fault;
  }
  const ParsedModule* module = GetModule(ParsedModule::Scope::Whole);
  if (!module) return "is no SPIR-V module that can be read";

  FunctionMatcher matcher(*reference.module, *module);
  // Each name is compared once: a process could repeat one, to have the host compare its function again and again.
  std::set<std::string_view> proven;
  for (const std::string& name : m_compiled.addressingFunctions) {
    if (proven.contains(name)) continue;
    const bool isEngines = reference.functions.contains(name);
    const std::vector<uint32_t> engines = isEngines ? reference.module->FunctionsNamed(name) : std::vector<uint32_t>();
    const std::vector<uint32_t> claimed = isEngines ? module->FunctionsNamed(name) : std::vector<uint32_t>();
    const bool isProven =
        engines.size() == 1 && claimed.size() == 1 && matcher.Matches(engines.front(), claimed.front());
    if (!isProven) {
      return "has a function " + std::string(ShortName(name)) +
             " that its compiler passed off as the engine's addressing code";
    }
    proven.insert(name);
  }
  return std::nullopt;
}

std::optional<std::string> EngineOrigin::ProveResources() {
  const ParsedModule* module = GetModule();
  if (!module) return "is no SPIR-V module that can be read";
  const bool writesAttachments = m_request.stage == vShader::Stage::Fragment;
  std::vector<ParsedModule::GlobalVariable> resources;
  std::ranges::copy_if(module->GlobalVariables(), std::back_inserter(resources), [&](const auto& variable) {
    return IsResource(variable) || (writesAttachments && IsAttachmentOutput(*module, variable));
  });
  if (resources.empty()) return std::nullopt;

  const EngineReference& reference = GetReference();
  if (!reference.module) {
    return "declares resources, which the host could not compare with the engine's, since it could not compile the "
           "engine's part of the stage: " +
           reference.fault;
  }
  // Each of the engine's declarations stands for one variable at most: a second of the same kind would be the
  // client's own, bound apart.
  std::set<uint32_t> taken;
  // One matcher for the candidates while they match, which shares what it proved; one that fails may keep pairs that
  // it took for the same while it compared them, so that the next starts afresh.
  std::optional<FunctionMatcher> matcher;
  for (const ParsedModule::GlobalVariable& resource : resources) {
    const auto named = reference.variablesByName.find(module->FirstName(resource.id));
    const auto isEngines = [&](const ParsedModule::GlobalVariable& engines) {
      if (engines.storage != resource.storage || taken.contains(engines.id)) return false;
      if (!matcher) matcher.emplace(*reference.module, *module);
      if (matcher->MatchesVariable(engines.id, resource.id)) return true;
      matcher.reset();
      return false;
    };
    const auto* const engines =
        named == reference.variablesByName.end() ? nullptr : FindIf(named->second, isEngines);
    if (!engines) {
      return "declares " + DescribeResource(*module, resource) + ", which the engine does not declare for it";
    }
    taken.insert(engines->id);
  }
  return std::nullopt;
}

std::optional<std::string> EngineOrigin::ProveSpecializations() {
  const ParsedModule* module = GetModule();
  if (!module) return "is no SPIR-V module that can be read";
  const std::vector<std::pair<uint32_t, uint32_t>> claimed = ListSpecIds(*module);
  if (claimed.empty()) return std::nullopt;
  const EngineReference& reference = GetReference();
  const std::vector<std::pair<uint32_t, uint32_t>> engines =
      reference.module ? ListSpecIds(*reference.module) : std::vector<std::pair<uint32_t, uint32_t>>();
  // An honest module gives each of the engine's ids once; more would each be looked for among its constants.
  const bool isEngines = claimed.size() <= engines.size() && std::ranges::all_of(claimed, [&](const auto& spec) {
    const auto engine = std::ranges::find(engines, spec.first, &std::pair<uint32_t, uint32_t>::first);
    return engine != engines.end() && IsSameSpecialization(*reference.module, engine->second, *module, spec.second);
  });
  if (isEngines) return std::nullopt;
  return "gives a constant a specialization id that the engine's part of the stage does not give such a constant";
}

}  // namespace gfx
