/*
 * Reads what version 1 adds to a client effect: inheritance from a preloaded model, macros, entry
 * points and checks of the shader sources. Elements outside its own vocabulary go to the version 0
 * handler. For each pass, _InitPass clears m_notes, the element callbacks and _ValidatePass fill
 * it, and _UpdateStageUsage turns it into defines, so they have to run in that order. The
 * preloaded models are shared by the whole process and have to be set before a file names one.
 */
#include "effects/client/vSAXPQOVA1Handler.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "core/vResourceManager.h"
#include "effects/client/ClientLimits.h"
#include "effects/client/ClientNames.h"
#include "effects/client/ShaderText.h"
#include "effects/xml/Vocabularies.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "kernel/vNearName.h"
#include "shaders/vShaderBuilder.h"

namespace {

// The order is that of the words in GetElement, with Other at the empty first word, so a new
// element goes into both lists at the same position.
enum class Element {
  Other,
  Inheritance,
  MacroList,
  Macro,
  Define,
  Content,
  ManualEntryPoints,
  VertexEntries,
  GeometryEntries,
  FragmentEntries,
  EntryName,
};

Element GetElement(std::string_view name) {
  constexpr Vocabulary kNames("", "INHERITANCE", "MACRO_LIST", "MACRO", "DEFINE", "CONTENT", "MANUAL_ENTRY_POINTS",
                              "VERTEX_ENTRIES", "GEOMETRY_ENTRIES", "FRAGMENT_ENTRIES", "ENTRY_NAME");
  // Remains Other for a name that the vocabulary does not know, which sends the element to the
  // base class.
  Element element = Element::Other;
  kNames(name, &element);
  return element;
}

// The raster techniques that passes start from: a model has its raster pass first, and the base effect has version 0's
// there.
constexpr uint32_t kModelRasterTechnique = 0;
constexpr uint32_t kBaseRasterTechnique = 1;

// Indexed by EntryStage, so the order has to follow that enumeration. FillIn replaces the "%s".
constexpr std::string_view kUnknownEntryPointMessages[PQOVA1Config::kEntryStageCount] = {
    "Entry point '%s' doesn't exist for vertex stage", "Entry point '%s' doesn't exist for geometry stage",
    "Entry point '%s' doesn't exist for fragment stage"};

// A static inside a function is built at its first use, so the map exists however early a model is
// set. Handlers keep pointers to its entries, which std::map does not move when others are added.
std::map<std::string, vEffectDesc, std::less<>>& PreloadedModels() {
  static std::map<std::string, vEffectDesc, std::less<>> s_preloadedModels;
  return s_preloadedModels;
}

// Tessellation evaluation shares the entry points of the vertex stage. The sources of a stage
// without entry points are still checked, but not searched for any.
std::optional<PQOVA1Config::EntryStage> GetEntryStage(vShader::Stage stage) {
  switch (stage) {
    case vShader::Stage::Vertex:
    case vShader::Stage::TessEvaluation: return PQOVA1Config::kVertex;
    case vShader::Stage::Geometry: return PQOVA1Config::kGeometry;
    case vShader::Stage::Fragment: return PQOVA1Config::kFragment;
    default: return std::nullopt;
  }
}

/// The first character of the text that the set, of bytes, does not allow: the whole of a character of several
/// bytes in UTF-8, so that a message does not end in a part of one.
std::optional<std::string_view> FindOffender(const std::string& text, const PQOVA1Config::CharacterSet& allowed) {
  // The character is taken as unsigned so that bytes from 0x80 up index the set by their value and
  // not by a negative number.
  const auto offender = std::ranges::find_if(text, [&](unsigned char character) { return !allowed[character]; });
  if (offender == text.end()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(*offender);
  // The lead byte tells the length: 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4. A stray
  // continuation byte, such as 0x80, gives 1. substr stops at the end if the text breaks off
  // inside the character.
  const size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  const size_t at = static_cast<size_t>(offender - text.begin());
  return std::string_view(text).substr(at, bytes);
}

std::string ListModels() {
  std::string list;
  // Going through the table instead of the map gives the list a fixed order. Both results begin
  // with a space because they are appended to a sentence.
  for (const auto& [name, effect] : vSAXPQOVA1Handler::kInheritanceModels) {
    if (PreloadedModels().contains(name)) list += (list.empty() ? "" : ", ") + std::string(name);
  }
  return list.empty() ? " No model is preloaded." : " The preloaded models are " + list + ".";
}

void AddDefine(vEffectPass& pass, const std::string& name) { pass.defines.Append({name.c_str(), 1}); }

constexpr std::string_view kInheritPrefix = "PQOVA1Inherit_";

}  // namespace

using client_names::FillIn;
using client_names::Quote;

// Setting a name again replaces the model in its place, so a handler that has already inherited
// from it points to the new one.
void vSAXPQOVA1Handler::SetPreloadedModel(const char* name, const vEffectDesc& desc) { PreloadedModels()[name] = desc; }

vSAXPQOVA1Handler::vSAXPQOVA1Handler(const vEffectDesc* baseDesc)
    : vSAXPQOVA0Handler(baseDesc),
      m_config(PQOVA1Config::Get()),
      m_shaderBuilder(vShaderBuilder::Instance()),
      m_defaultBaseDesc(baseDesc) {}

vStatus vSAXPQOVA1Handler::_OnStartElement(std::string_view name, std::string_view enclosing,
                                           ZEKSAXAttributes attributes) {
  // Tested at the start of every element, so that a refusal comes before anything in the file is
  // acted on.
  if (const char* refusal = m_config.GetRefusal()) return ToStatus(_RefuseFile(refusal));
  switch (GetElement(name)) {
    case Element::Other: return vSAXPQOVA0Handler::_OnStartElement(name, enclosing, attributes);
    case Element::Macro: return ToStatus(_StartMacro());
    // Only the stage is noted here; each ENTRY_NAME is looked up in it when that element ends. The
    // note stays until another list opens or _InitPass clears it.
    case Element::VertexEntries: m_notes.entryStage = PQOVA1Config::kVertex; break;
    case Element::GeometryEntries: m_notes.entryStage = PQOVA1Config::kGeometry; break;
    case Element::FragmentEntries: m_notes.entryStage = PQOVA1Config::kFragment; break;
    default: break;
  }
  return kStatusOk;
}

vStatus vSAXPQOVA1Handler::_OnEndElement(std::string_view name, std::string_view enclosing) {
  switch (GetElement(name)) {
    case Element::Other: return vSAXPQOVA0Handler::_OnEndElement(name, enclosing);
    case Element::Inheritance: return ToStatus(_Inherit());
    // m_macro is tested first, so DEFINE and CONTENT outside a MACRO fail and the two readers may
    // use the pointer without a test of their own.
    case Element::Define: return ToStatus(m_macro && _ReadMacroName());
    case Element::Content: return ToStatus(m_macro && _ReadMacroContent());
    case Element::EntryName: return ToStatus(_ReadEntryPoint());
    case Element::Macro: m_macro = nullptr; break;
    default: break;
  }
  return kStatusOk;
}

bool vSAXPQOVA1Handler::_Inherit() {
  // Each one would copy the model again.
  if (std::exchange(m_hasInheritance, true)) {
    return _RefuseLimit("a client effect has one INHERITANCE at most, before anything else");
  }
  // Without a shader builder the element is accepted and changes nothing; _ValidatePass skips the
  // sources in the same case.
  if (!m_shaderBuilder) return true;
  // The description is about to be replaced.
  if (m_state.HasOpenRecord() || m_state.currentVarying) return false;
  const auto model = PreloadedModels().find(_GetValue().GetString());
  if (model == PreloadedModels().end()) {
    return _Refuse(
        FillIn("Unable to inherit from model '%s', it must be preloaded.", {Quote(_GetValue().GetString())}) +
        ListModels());
  }
  m_inheritedEffectName = model->second.name;
  // From here on m_baseDesc differs from m_defaultBaseDesc, which is how _SelectBasePass and
  // _UpdateStageUsage recognise an effect that inherits.
  m_baseDesc = &model->second;
  _CopyBaseDesc(false);
  return true;
}

namespace {

/// "0,3": a number as a locale with a decimal comma writes it, which GLSL reads as two numbers.
bool IsDecimalComma(std::string_view content) {
  // Only the first comma splits the text: "0,3" gives "0" and "3" and is reported, while "1,2,3"
  // leaves "2,3", which is not all digits. "0, 3" is not reported either, because of its space.
  const size_t comma = content.find(',');
  const auto isDigits = [](std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  return comma != std::string_view::npos && isDigits(content.substr(0, comma)) && isDigits(content.substr(comma + 1));
}

}  // namespace

bool vSAXPQOVA1Handler::_StartMacro() {
  // A macro needs an open pass and cannot stand inside another macro.
  if (!m_state.currentPass || m_macro) return false;
  // Tested before the new entry is added, so a pass that already holds 256 macros refuses the next
  // one.
  if (m_state.currentPass->macros.Count() >= client_limits::kMaxMacros) {
    return _RefuseLimit("a pass has at most " + std::to_string(client_limits::kMaxMacros) + " macros");
  }
  m_macro = m_state.currentPass->macros.Emplace();
  return m_macro != nullptr;
}

bool vSAXPQOVA1Handler::_ReadMacroName() {
  const std::string& name = _GetValue().GetString();
  if (const auto offender = FindOffender(name, m_config.macroNameCharacters)) {
    return _Refuse(
        FillIn("Macro name '%s' is not authorized due to '%c' character usage", {Quote(name), Quote(*offender)}));
  }
  // The set belongs to the open pass, since _InitPass empties it, so two passes may define the
  // same macro. insert tells in one step whether the name was there.
  if (!m_notes.macroNames.insert(name).second) {
    return _Refuse(FillIn("Macro '%s' is defined at least twice", {Quote(name)}));
  }
  m_macro->first = name;
  m_macro->line = _GetValue().GetLine();
  return true;
}

bool vSAXPQOVA1Handler::_ReadMacroContent() {
  const std::string& content = _GetValue().GetString();
  if (const auto offender = FindOffender(content, m_config.macroContentCharacters)) {
    return _Refuse(FillIn("Macro content '%s' is not authorized due to '%c' character usage",
                          {Quote(content), Quote(*offender)}));
  }
  m_macro->second = _GetValue().GetVString();
  // This only warns and keeps the content as written, since two numbers can be meant, as for the
  // arguments of a vec2. "0,3" holds a single comma, so the suggestion becomes "0.3".
  if (IsDecimalComma(content)) {
    std::string pointed = content;
    std::ranges::replace(pointed, ',', '.');
    Log(ZUN::Format("MACRO '%s': its CONTENT %s stands for two numbers, where a number with a decimal point is "
                    "written %s%s",
                    m_macro->first.GetString(), content.c_str(), pointed.c_str(), _DescribePass().c_str()),
        LogType::Warning);
  }
  return true;
}

bool vSAXPQOVA1Handler::_ReadEntryPoint() {
  // An ENTRY_NAME counts only after one of the three stage lists has opened.
  if (!m_notes.entryStage) return false;
  const EntryStage stage = *m_notes.entryStage;
  const std::string& name = _GetValue().GetString();
  const auto& triggers = m_config.optionTriggers[stage];
  const auto entry = std::ranges::find(triggers, name, &PQOVA1Config::OptionTrigger::trigger);
  if (entry == triggers.end()) {
    return _Refuse(FillIn(kUnknownEntryPointMessages[stage], {Quote(name)}));
  }
  // The file gives the trigger, the function's name, but the option is what becomes a define, so
  // that is what is noted.
  m_notes.stages[stage].manualEntryPoints.push_back(entry->option);
  return true;
}

uint32_t vSAXPQOVA1Handler::_SelectBasePass(bool isRayTracing) const {
  if (isRayTracing) return kRayTracingTechnique;
  // Compares the pointers, not the contents: an effect that has inherited starts from technique 0
  // of its model, any other from technique 1 of the base effect.
  return m_baseDesc == m_defaultBaseDesc ? kBaseRasterTechnique : kModelRasterTechnique;
}

void vSAXPQOVA1Handler::_InitPass(vEffectPass& pass, bool isRayTracing) {
  vSAXPQOVA0Handler::_InitPass(pass, isRayTracing);
  // Without this, macro names, sources and entry points of the previous pass would count for the
  // new one.
  m_notes = {};
}

// Returns the source without its comments, or nothing once the refusal has been reported, so that
// a caller only has to stop.
std::optional<std::string> vSAXPQOVA1Handler::_FetchCheckedSource(const ZUN::vString& name, const char* element,
                                                                  const char* forbiddenFormat) {
  ZUN::vString text;
  if (!m_shaderBuilder->GetShaderSource(name.GetString(), text)) {
    // One that exists and cannot be read has been told with its path.
    if (m_shaderBuilder->ShaderExists(name.GetString())) {
      _Refuse(std::string(element) + " : " + FillIn("Shader %s cannot be read", {Quote(name)}));
      return std::nullopt;
    }
    // The hints are optional parts of the message: without a resource manager, the one about
    // similar files is left out.
    const vResourceManager* resources = vResourceManager::GetInstance();
    const std::string near = resources ? resources->DescribeNearFiles("Shader", name.GetString()) : "";
    const std::string punctuation = ZUN::DescribeListPunctuation(
        name.View(), [&](const std::string& bare) { return m_shaderBuilder->ShaderExists(bare.c_str()); });
    _Refuse(std::string(element) + " : " + FillIn("Shader %s does not exist", {Quote(name)}) + punctuation +
            (near.empty() ? "" : " " + near));
    return std::nullopt;
  }
  // Measured with the comments still in, before the text is copied and searched for every word.
  if (text.View().size() > client_limits::kMaxSourceBytes) {
    _Refuse(std::string(element) + " : " + client_limits::DescribeOversizedSource(Quote(name), text.View().size()));
    return std::nullopt;
  }
  // A comment may therefore mention a forbidden word. The entry point search reads the same text,
  // so a function that is commented out does not count as implemented.
  std::string code = RemoveComments(text);
  for (const std::string& word : m_config.blacklistedWords) {
    if (!HoldsWord(code, word)) continue;
    _Refuse(FillIn(forbiddenFormat, {Quote(name), word}));
    return std::nullopt;
  }
  return code;
}

client_names::DefineRules vSAXPQOVA1Handler::_GetDefineRules() const {
  client_names::DefineRules rules = vSAXPQOVA0Handler::_GetDefineRules();
  rules.forbiddenWords = m_config.blacklistedWords;
  // The base class's test is moved into the new function before it is replaced, and is asked
  // first. The function captures this, so the rules may not outlive the handler.
  rules.isEngineName = [this, isBaseName = std::move(rules.isEngineName)](std::string_view name) {
    return isBaseName(name) || name.starts_with(kInheritPrefix) || _IsEntryPointName(name);
  };
  return rules;
}

/// An entry point's option, or the name that an inheriting pass gives the model's version of it.
bool vSAXPQOVA1Handler::_IsEntryPointName(std::string_view name) const {
  for (const auto& triggers : m_config.optionTriggers) {
    for (const auto& [option, trigger] : triggers) {
      if (name == option) return true;
      // An option "AB" and an effect "C" give "B_C": the first character goes, then an underscore
      // and the effect's name follow. _UpdateStageUsage builds its defines in the same way, and
      // the two have to agree. The min keeps substr from throwing on an empty option.
      const std::string_view renamed = std::string_view(option).substr(std::min<size_t>(1, option.size()));
      for (const auto& [model, effect] : kInheritanceModels) {
        // With the length settled first, the index of the underscore lies inside the name and the
        // two parts cannot overlap.
        if (name.size() == renamed.size() + 1 + std::strlen(effect) && name.starts_with(renamed) &&
            name.ends_with(effect) && name[renamed.size()] == '_')
          return true;
      }
    }
  }
  return false;
}

bool vSAXPQOVA1Handler::_ValidatePass(const vEffectPass& pass) {
  if (!vSAXPQOVA0Handler::_ValidatePass(pass)) return false;
  if (!m_shaderBuilder) return true;

  for (uint32_t stage = 0; stage < vEffectPass::kStageCount; ++stage) {
    const auto entryStage = GetEntryStage(static_cast<vShader::Stage>(stage));
    for (const ZUN::vString& name : pass.stageShaders[stage]) {
      const auto code = _FetchCheckedSource(name, vShader::ShaderNames[stage],
                                            "Shader %s - Use of string '%s' is forbidden by PQOVA V1 specifications");
      if (!code) return false;
      if (entryStage) m_notes.stages[*entryStage].sources.push_back(*code);
    }
  }
  // The common sources come after the stages because the test for a geometry stage relies on the
  // sources that the loop above has collected.
  for (const ZUN::vString& name : pass.commonShaders) {
    const auto code = _FetchCheckedSource(name, "COMMONS", "Shader %s - Use of string '%s' is forbidden by PQOVA norm");
    if (!code) return false;
    m_notes.stages[PQOVA1Config::kVertex].sources.push_back(*code);
    m_notes.stages[PQOVA1Config::kFragment].sources.push_back(*code);
    // A common source alone makes no geometry stage.
    auto& geometrySources = m_notes.stages[PQOVA1Config::kGeometry].sources;
    if (!geometrySources.empty()) geometrySources.push_back(*code);
  }
  return true;
}

/// The options of the entry points that the open pass implements: one for each source that has the entry point.
vSAXPQOVA1Handler::Options vSAXPQOVA1Handler::_FindEntryPoints() const {
  Options options;
  for (size_t stage = 0; stage < PQOVA1Config::kEntryStageCount; ++stage) {
    const auto& [sources, manualEntryPoints] = m_notes.stages[stage];
    // A list written in the file replaces the search for its stage, while the other stages are
    // still searched.
    if (!manualEntryPoints.empty()) {
      options.insert(options.end(), manualEntryPoints.begin(), manualEntryPoints.end());
      continue;
    }
    for (const std::string& source : sources) {
      for (const auto& [option, trigger] : m_config.optionTriggers[stage]) {
        if (NamesFunction(source, trigger)) options.push_back(option);
      }
    }
  }
  return options;
}

void vSAXPQOVA1Handler::_TellNearEntryPoints() {
  constexpr const char* kStageNames[PQOVA1Config::kEntryStageCount] = {"vertex", "geometry", "fragment"};
  // Shared by all stages, so that a function is warned about once per pass. The views point into
  // the configuration and the notes, neither of which changes here.
  std::set<std::string_view> told;
  for (size_t stage = 0; stage < PQOVA1Config::kEntryStageCount; ++stage) {
    const auto& [sources, manualEntryPoints] = m_notes.stages[stage];
    if (!manualEntryPoints.empty()) continue;
    for (const auto& [option, trigger] : m_config.optionTriggers[stage]) {
      const auto hasTrigger = [&sought = trigger](const std::string& source) { return NamesFunction(source, sought); };
      if (std::ranges::any_of(sources, hasTrigger)) continue;
      // Written in a source of another stage only, as an author in a hurry lists it.
      for (size_t other = 0; other < PQOVA1Config::kEntryStageCount; ++other) {
        if (other == stage || !std::ranges::any_of(m_notes.stages[other].sources, hasTrigger)) continue;
        // Ends only the look at other stages; the search for similar names below still runs.
        if (!told.insert(trigger).second) break;
        Log(ZUN::Format("the function %s is an entry point of the %s stage, which no source of that stage has; it "
                        "is not called%s",
                        trigger.c_str(), kStageNames[stage], _DescribePass().c_str()),
            LogType::Warning);
        break;
      }
      for (const std::string& source : sources) {
        for (const std::string_view function : FindFunctionNames(source)) {
          // The name is recorded only if it is one slip apart, since the insertion comes second in
          // the condition.
          if (!ZUN::IsOneSlipApart(function, trigger) || !told.insert(function).second) continue;
          Log(ZUN::Format("the function %.*s is one letter away from the entry point %s, which no source of the %s "
                          "stage has; it is not called as that entry point%s",
                          static_cast<int>(function.size()), function.data(), trigger.c_str(), kStageNames[stage],
                          _DescribePass().c_str()),
              LogType::Warning);
        }
      }
    }
  }
}

/// Removes the defines that stand for entry points from the pass, and returns their names.
vSAXPQOVA1Handler::Options vSAXPQOVA1Handler::_TakeEntryPointDefines(vEffectPass& pass) const {
  Options taken;
  for (const auto& triggers : m_config.optionTriggers) {
    // The index moves on only when nothing is removed, because a removal brings another define to
    // the same position.
    for (uint32_t i = 0; i < pass.defines.Count();) {
      const std::string_view name = pass.defines[i].name;
      if (std::ranges::count(triggers, name, &PQOVA1Config::OptionTrigger::option) == 0) {
        ++i;
        continue;
      }
      // Copies the name before the define that the view points into is removed.
      taken.emplace_back(name);
      pass.defines.Remove(&pass.defines[i]);
    }
  }
  return taken;
}

// Suppose the model's pass has options A and B and the client's sources implement A. Both are
// taken off the pass, A is added back as the client's own and noted as overridden, then B is added
// back as inherited. Last comes the define that renames the model's version of A.
void vSAXPQOVA1Handler::_UpdateStageUsage(vEffectPass& pass) {
  Options inherited;
  if (m_defaultBaseDesc && m_baseDesc != m_defaultBaseDesc && !m_inheritedEffectName.empty()) {
    inherited = _TakeEntryPointDefines(pass);
    AddDefine(pass, std::string(kInheritPrefix) + m_inheritedEffectName);
  }

  Options overridden;
  _TellNearEntryPoints();
  for (const std::string& option : _FindEntryPoints()) {
    AddDefine(pass, option);
    // An option that several sources implement is erased the first time only, so it enters
    // overridden once.
    if (std::erase(inherited, option) > 0) overridden.push_back(option);
  }
  for (const std::string& option : inherited) AddDefine(pass, option);
  // These tell the model's source to give its own version of the entry point another name.
  for (const std::string& option : overridden) {
    AddDefine(pass, option.substr(std::min<size_t>(1, option.size())) + "_" + m_inheritedEffectName);
  }

  // Runs last, when the pass has its full set of entry point defines.
  vSAXPQOVA0Handler::_UpdateStageUsage(pass);
}
