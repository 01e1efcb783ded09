#include "effects/vQOVALoaderReader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <ranges>
#include <unordered_map>
#include <unordered_set>

#include "core/vResourceManager.h"
#include "effects/BaseName.h"
#include "effects/BoundArrays.h"
#include "effects/NameClashes.h"
#include "effects/client/ClientLimits.h"
#include "effects/client/vSAXPQOVA1Handler.h"
#include "effects/xml/vSAXConstantBufferHandler.h"
#include "effects/xml/vSAXQOVAHandler.h"
#include "graphics/vFrameBuffer.h"
#include "kernel/vAllocationWatch.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "kernel/vNearName.h"
#include "shaders/vShaderBuilder.h"

namespace {

using EFormat = vQOVALoader::EFormat;

/// A description that every loader of the process uses. It is read when first needed, and again while that fails.
class SharedDesc {
 public:
  SharedDesc(const char* type, const char* name, EFormat format) : m_type(type), m_name(name), m_format(format) {}

  /// Null while it cannot be read; once read, it never changes.
  const vEffectDesc* Get() {
    const std::lock_guard lock(m_mutex);
    const vResourceManager* const resources = vResourceManager::GetInstance();
    if (m_desc.name.IsEmpty() && resources) {
      ZUN::vString path;
      resources->FindResourceW(m_type, m_name, path);
      vQOVALoader().LoadEffectDesc(path.GetString(), m_format, m_desc);
    }
    return m_desc.name.IsEmpty() ? nullptr : &m_desc;
  }

 private:
  const char* m_type;
  const char* m_name;
  EFormat m_format;
  std::mutex m_mutex;
  vEffectDesc m_desc;
};

/// What files of the format build on.
const vEffectDesc* GetSharedDesc(EFormat format) {
  static SharedDesc s_resourceDeclarationsDesc("ResourceDeclarations", "ResourceDeclarations",
                                               EFormat::ResourceDeclarations);
  static SharedDesc s_baseEffectDesc("Effect", "BaseEffectPQOVA", EFormat::Effect);
  static const vEffectDesc s_emptyDesc;
  const vEffectDesc* const desc = format == EFormat::Effect ? s_resourceDeclarationsDesc.Get() : s_baseEffectDesc.Get();
  return desc ? desc : &s_emptyDesc;
}

ZUN::vRefPtr<vSAXFxCommonHandler> CreateHandler(EFormat format, const vEffectDesc* shared) {
  switch (format) {
    case EFormat::Effect: return ZUN::MakeRefPtr<vSAXQOVAHandler>(shared);
    case EFormat::PQOVA_0: return ZUN::MakeRefPtr<vSAXPQOVA0Handler>(shared);
    case EFormat::PQOVA_1: return ZUN::MakeRefPtr<vSAXPQOVA1Handler>(shared);
    case EFormat::SceneEffect: return ZUN::MakeRefPtr<vSAXSceneEffectHandler>();
    case EFormat::ResourceDeclarations: return ZUN::MakeRefPtr<vSAXResourceDeclarationsHandler>();
  }
  return nullptr;
}

/// Their files are not trusted, so they are never read without their schema.
bool IsClientFormat(EFormat format) { return format == EFormat::PQOVA_0 || format == EFormat::PQOVA_1; }

/// How often each name of a list is given after its first, in the order of the first repeat; told once for each name.
template <class Key>
class Repeats {
 public:
  /// Counts `key`; true when it was given before.
  bool Count(Key key, uint32_t index) {
    const auto [entry, isFirst] = m_counts.try_emplace(std::move(key), Counted{.first = index});
    if (isFirst) return false;
    if (entry->second.again++ == 0) m_order.push_back(&*entry);
    return true;
  }

  /// Calls `tell(key, first index, times given again)` for each name given again.
  template <class Tell>
  void TellEach(const Tell& tell) const {
    for (const auto* entry : m_order) tell(entry->first, entry->second.first, entry->second.again);
  }

 private:
  struct Counted {
    uint32_t first = 0;
    uint32_t again = 0;
  };
  std::unordered_map<Key, Counted> m_counts;
  std::vector<const std::pair<const Key, Counted>*> m_order;
};

/// " 20 times" for a name given again more than once; nothing for once.
std::string DescribeTimes(uint32_t again) { return again == 1 ? "" : ZUN::Format(" %u times", again); }

/// How a list's records are found by name.
enum class Lookup : uint8_t { IgnoringCase, Exact };

/// The first record of a name is the one found, so that a second of one name is never used. Techniques and passes are
/// found by name ignoring case, state groups by the exact name.
template <class Records>
void WarnOfRepeatedNames(const Records& records, const std::string& subject, Lookup lookup = Lookup::IgnoringCase) {
  Repeats<std::string> repeats;  // by the name as it is looked up
  std::vector<const ZUN::vString*> names;
  std::unordered_map<std::string, const ZUN::vString*> againAs;  // the first repeat's spelling
  for (const auto& record : records) {
    std::string key(record.name.View());
    if (lookup == Lookup::IgnoringCase)
      std::ranges::transform(key, key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    names.push_back(&record.name);
    if (repeats.Count(key, static_cast<uint32_t>(names.size() - 1))) againAs.try_emplace(key, &record.name);
  }
  repeats.TellEach([&](const std::string& key, uint32_t first, uint32_t again) {
    const ZUN::vString& spelling = *againAs.at(key);
    const std::string as = spelling.View() == names[first]->View() ? "" : " as " + std::string(spelling.View());
    ZUN::LogQova(ZUN::kLogWarning, "%s %s is declared again%s%s; only the first is ever used", subject.c_str(),
                 names[first]->GetString(), DescribeTimes(again).c_str(), as.c_str());
  });
}

std::string DescribeNearFiles(const char* type, const char* name) {
  const vResourceManager* resources = vResourceManager::GetInstance();
  return resources ? resources->DescribeNearFiles(type, name) : std::string();
}

/// `where` names the effect file, the pass and the list of the names.
bool CheckShadersExist(vShaderBuilder& builder, const vArray<ZUN::vString>& names, const std::string& where) {
  bool allExist = true;
  for (const ZUN::vString& name : names) {
    if (builder.ShaderExists(name.GetString())) continue;
    const std::string variants = DescribeNearFiles("Shader", name.GetString());
    const std::string punctuation = ZUN::DescribeListPunctuation(
        name.View(), [&](const std::string& bare) { return builder.ShaderExists(bare.c_str()); });
    ZUN::LogQova(ZUN::kLogError, "%s : Shader %s does not exist%s%s%s", where.c_str(), name.GetString(),
                 punctuation.c_str(), variants.empty() ? "" : " ", variants.c_str());
    allExist = false;
  }
  return allExist;
}

/// A stream through a stage that the pass has not, as a misspelt STAGES word gives, leaves the stages that should read
/// its values without them; that shows as a compile error in sources that are sound. Only the optional stages between
/// the vertex and the fragment stage are looked at: a pass without a fragment stage may well have vertex outputs.
void TellStreamsToAbsentStages(const vEffectPass& pass, const std::string& where) {
  const auto has = [&](uint32_t stage) { return pass.stageUsed[stage] || !pass.stageShaders[stage].IsEmpty(); };
  bool hasAny = false;
  for (uint32_t stage = 0; stage < vShader::kStageCount && !hasAny; ++stage) hasAny = has(stage);
  if (!hasAny) return;  // its stages come from elsewhere
  for (const vShader::Stage optional :
       {vShader::Stage::Geometry, vShader::Stage::TessControl, vShader::Stage::TessEvaluation}) {
    const uint32_t stage = vShader::Index(optional);
    if (has(stage)) continue;
    std::string names;
    for (const vEffectStreamDesc& value : pass.streams[stage]) {
      if (value.geometryPassThrough) continue;
      names += (names.empty() ? "" : ", ") + std::string(value.name.View());
    }
    if (names.empty()) continue;
    ZUN::LogQova(ZUN::kLogWarning,
                 "%s : a STREAM's STAGES name the %s, which the pass does not have; its values %s reach no stage",
                 where.c_str(), vShader::ShaderNames[stage], names.c_str());
  }
}

/// What a fragment output is given reaches a colour target only from a fragment stage, and only at a location below the
/// count of targets that a pass can draw into; otherwise it is lost without a word, and the pass draws nothing.
void TellFragmentOutputsThatReachNoTarget(const vEffectPass& pass, const std::string& where) {
  const auto has = [&](uint32_t stage) { return pass.stageUsed[stage] || !pass.stageShaders[stage].IsEmpty(); };
  bool hasAny = false;
  for (uint32_t stage = 0; stage < vShader::kStageCount && !hasAny; ++stage) hasAny = has(stage);
  if (!hasAny) return;  // its stages come from elsewhere
  const uint32_t fragment = vShader::Index(vShader::Stage::Fragment);
  constexpr uint32_t kTargets = vFrameBuffer::kMaxColorAttachments;
  std::string unwritten;
  for (const vEffectStreamDesc& value : pass.streams[fragment]) {
    if (!value.isOutput) continue;
    if (!has(fragment)) {
      unwritten += (unwritten.empty() ? "" : ", ") + std::string(value.name.View());
    } else if (value.location != vEffectStreamDesc::kNoLocation && value.location >= kTargets) {
      ZUN::LogQova(ZUN::kLogWarning,
                   "%s : the fragment output %s has the LOCATION %u, and a pass draws into %u colour targets at most, "
                   "at 0 to %u; what it is given reaches no target",
                   where.c_str(), value.name.GetString(), value.location, kTargets, kTargets - 1);
    }
  }
  if (!unwritten.empty()) {
    ZUN::LogQova(ZUN::kLogWarning,
                 "%s : a STREAM's STAGES give the FRAGMENT_SHADER outputs, which the pass does not have; its values "
                 "%s are written by no stage",
                 where.c_str(), unwritten.c_str());
  }
}

/// A program tessellates with both stages or with neither, so a pass with one of them makes no program.
bool CheckTessellationStages(const vEffectPass& pass, const std::string& where) {
  const auto has = [&](vShader::Stage stage) {
    const uint32_t index = vShader::Index(stage);
    return pass.stageUsed[index] || !pass.stageShaders[index].IsEmpty();
  };
  const bool hasControl = has(vShader::Stage::TessControl);
  if (hasControl == has(vShader::Stage::TessEvaluation)) return true;
  const auto name = [](vShader::Stage stage) { return vShader::ShaderNames[vShader::Index(stage)]; };
  const vShader::Stage given = hasControl ? vShader::Stage::TessControl : vShader::Stage::TessEvaluation;
  const vShader::Stage missing = hasControl ? vShader::Stage::TessEvaluation : vShader::Stage::TessControl;
  ZUN::LogQova(ZUN::kLogError, "%s : the pass has a %s and no %s, and a program tessellates with both or neither",
               where.c_str(), name(given), name(missing));
  return false;
}

/// A value that a stage receives or gives twice is declared twice in its generated section, which does not compile.
/// Values that exist under different options are alternatives, not repeats.
void TellRepeatedVaryings(const vEffectPass& pass, const std::string& where) {
  for (uint32_t stage = 0; stage < vShader::kStageCount; ++stage) {
    Repeats<std::string> repeats;  // by name and option
    std::vector<const vEffectStreamDesc*> values;
    for (const vEffectStreamDesc& value : pass.streams[stage]) {
      if (value.geometryPassThrough) continue;
      values.push_back(&value);
      std::string key = std::string(value.name.View()) + '\0' + std::string(value.option.View());
      repeats.Count(std::move(key), static_cast<uint32_t>(values.size() - 1));
    }
    repeats.TellEach([&](const std::string&, uint32_t first, uint32_t again) {
      const std::string times = again == 1 ? "twice" : ZUN::Format("%u times", again + 1);
      ZUN::LogQova(ZUN::kLogWarning, "%s : the VARYING %s is declared %s for the %s, which then does not compile",
                   where.c_str(), values[first]->name.GetString(), times.c_str(), vShader::ShaderNames[stage]);
    });
  }
}

}  // namespace

vStatus vQOVALoader::Reader::LoadDesc(const char* path, EFormat format, vEffectDesc& out) {
  const std::lock_guard lock(m_mutex);
  const ZUN::vAllocationWatch watch;
  const bool isCached = format == EFormat::SceneEffect || format == EFormat::ResourceDeclarations;
  vEffectDesc desc;
  if (Failed(isCached ? _LoadCached(path, format, desc) : _LoadEffect(path, format, desc))) return kStatusFail;
  if (watch.HasFailed()) {
    m_cache.erase({format, path});
    return kStatusFail;
  }
  out = std::move(desc);
  return kStatusOk;
}

ZUN::vRefPtr<vSAXConstantBufferHandler> vQOVALoader::Reader::ParseConstantBuffer(const char* path, bool tellsWarnings) {
  const std::lock_guard lock(m_mutex);
  auto handler = ZUN::MakeRefPtr<vSAXConstantBufferHandler>(tellsWarnings);
  return Succeeded(_Parse(path, *handler, false)) ? handler : nullptr;
}

vStatus vQOVALoader::Reader::ValidateConstantBuffer(const char* path, std::string* declaredName) {
  const auto handler = ParseConstantBuffer(path, false);  // loading it tells its warnings
  if (!handler) {
    ZUN::LogQova(ZUN::kLogError, "The constant buffer effect %s is not valid", path);
    return kStatusFail;
  }
  if (declaredName) *declaredName = handler->GetDeclaredName();
  // Such a buffer is never made, so an effect that declares it would lose the block and every parameter in it.
  return IsNamedLikeItsFile(path, *handler) ? kStatusFail : kStatusOk;
}

bool vQOVALoader::Reader::IsNamedLikeItsFile(const char* path, const vSAXConstantBufferHandler& handler) {
  const std::string name(GetBaseName(path));
  if (!handler.IsDeclaredName(name)) return false;
  // Every effect that declares the buffer reads it again.
  if (IsNewFault(path))
    ZUN::LogQova(ZUN::kLogError,
                 "%s : NAME: The name specified in the xml file must be different from the file name (both are %s); "
                 "no effect that declares the buffer loads",
                 path, name.c_str());
  return true;
}

bool vQOVALoader::Reader::IsNewFault(const char* path) {
  const std::lock_guard lock(m_mutex);
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  const auto [told, isNew] = m_toldFaults.try_emplace(path, time);
  return isNew || std::exchange(told->second, time) != time;
}

vStatus vQOVALoader::Reader::Validate(const char* path, EFormat format, const char* failureFormat, vEffectDesc* out) {
  const std::lock_guard lock(m_mutex);
  const auto handler = CreateHandler(format, nullptr);
  if (Failed(_Parse(path, *handler, IsClientFormat(format)))) {
    ZUN::LogQova(ZUN::kLogError, failureFormat, path);
    return kStatusFail;
  }
  if (out) *out = handler->GetDesc();
  return kStatusOk;
}

vStatus vQOVALoader::Reader::_LoadEffect(const char* path, EFormat format, vEffectDesc& out) {
  const auto handler = CreateHandler(format, GetSharedDesc(format));
  if (!handler) return kStatusFail;
  if (format == EFormat::PQOVA_0 && !static_cast<const vSAXPQOVA0Handler&>(*handler).IsWhiteListed(path)) {
    ZUN::LogQova(ZUN::kLogError, "The effect %s is not in PQOVA V0 white list, please migrate it on PQOVA V1 norm.",
                 path);
    return kStatusFail;
  }
  if (Failed(_Parse(path, *handler, IsClientFormat(format))) || Failed(_ValidateEffectDesc(handler->GetDesc(), path)))
    return kStatusFail;
  out = handler->GetDesc();
  out.name = GetBaseName(path);
  // A client's are refused with its other names, before any compiler reads them.
  if (!IsClientFormat(format)) LeaveOutHugeBoundArrays(out, path);
  return ToStatus(ResolveNameClashes(out, path, IsClientFormat(format)));
}

vStatus vQOVALoader::Reader::_LoadCached(const char* path, EFormat format, vEffectDesc& out) {
  auto cached = m_cache.find({format, path});
  if (cached == m_cache.end()) {
    const auto handler = CreateHandler(format, nullptr);
    if (Failed(_Parse(path, *handler, false))) return kStatusFail;
    vEffectDesc desc = handler->GetDesc();
    LeaveOutHugeBoundArrays(desc, path);
    if (!ResolveNameClashes(desc, path, false)) return kStatusFail;
    cached = m_cache.emplace(std::pair(format, path), std::move(desc)).first;
    cached->second.name = GetBaseName(path);
  }
  out = cached->second;
  return kStatusOk;
}

// The errors have been told, each with its line, and the caller tells once that the file is refused.
vStatus vQOVALoader::Reader::_Parse(const char* path, vSAXDefaultHandler& handler, bool needsSchema) {
  if (Succeeded(_SetXSDSchema(handler.GetSchemaName(), handler.GetNamespace(), needsSchema ? path : nullptr)) &&
      Succeeded(m_xmlReader.SetDocumentHandler(&handler))) {
    const vStatus status = m_xmlReader.LoadFile(path, needsSchema ? client_limits::kMaxFileBytes : UINT64_MAX);
    m_xmlReader.SetDocumentHandler(nullptr);
    if (Succeeded(status) && handler.GetErrorCount() == 0) return kStatusOk;
  }
  // The fault may be the schema's, and be mended before the next attempt.
  m_xmlReader.ClearSchemaCache();
  return kStatusFail;
}

vStatus vQOVALoader::Reader::_SetXSDSchema(const char* schemaName, const char* targetNamespace,
                                           const char* clientPath) {
  const vResourceManager* const resources = vResourceManager::GetInstance();
  if (!resources) return kStatusFail;
  // A missing schema leaves the path empty. Until one has been set, that means reading without validation, which
  // a client's file never is.
  ZUN::vString path;
  resources->FindResourceW("Schema", schemaName, path);
  const bool isUsable = !path.IsEmpty() || !clientPath;
  if (isUsable && path == m_schemaPath) return kStatusOk;

  if (!isUsable || Failed(m_xmlReader.SetXSDSchema(path.GetString(), targetNamespace))) {
    if (clientPath) {
      ZUN::LogQova(ZUN::kLogError, "Schema %s does not exist, so the client effect %s is refused", schemaName,
                   clientPath);
    } else {
      ZUN::LogQova(ZUN::kLogError, "Schema %s does not exist", schemaName);
    }
    return kStatusFail;
  }
  m_schemaPath = path;
  return kStatusOk;
}

vStatus vQOVALoader::Reader::_ValidateEffectDesc(const vEffectDesc& desc, const char* path) {
  const vResourceManager* const resources = vResourceManager::GetInstance();
  vShaderBuilder* const builder = vShaderBuilder::Instance();
  if (!resources || !builder) return kStatusFail;

  bool isValid = true;
  // A buffer declared again is told of with the other clashes of names; each is read once here.
  std::unordered_set<std::string_view> checkedBuffers;
  // Of the buffers that every program of the effect has in the same stage, by the GLSL instance name that each file
  // declares: a second of one name does not compile, and glslang's message names neither file.
  std::map<std::string, const vEffectConstantBufferDecl*> instances;
  for (const vEffectConstantBufferDecl& declaration : desc.constantBuffers) {
    if (!checkedBuffers.insert(declaration.name.View()).second) continue;
    ZUN::vString bufferPath;
    if (Succeeded(resources->FindResourceW("ConstantBuffer", declaration.name.GetString(), bufferPath))) {
      std::string instance;
      isValid &= Succeeded(ValidateConstantBuffer(bufferPath.GetString(), &instance));
      if (instance.empty() || !declaration.neededOptions.IsEmpty()) continue;
      const auto [other, isFirst] = instances.try_emplace(instance, &declaration);
      if (isFirst || (other->second->stageMask & declaration.stageMask) == 0) continue;
      ZUN::LogQova(ZUN::kLogError,
                   "%s : CONSTANT_BUFFER %s: its file %s declares the NAME %s, which the CONSTANT_BUFFER %s declares "
                   "too; the blocks of one stage need names of their own",
                   path, declaration.name.GetString(), bufferPath.GetString(), instance.c_str(),
                   other->second->name.GetString());
      isValid = false;
    } else {
      ZUN::LogQova(ZUN::kLogError, "%s : Constant buffer %s does not exist %s", path, declaration.name.GetString(),
                   DescribeNearFiles("ConstantBuffer", declaration.name.GetString()).c_str());
      isValid = false;
    }
  }
  WarnOfRepeatedNames(desc.techniques, ZUN::Format("%s : the technique", path));
  WarnOfRepeatedNames(desc.rasterizerStates, ZUN::Format("%s : the RAST_STATE_GROUP", path), Lookup::Exact);
  WarnOfRepeatedNames(desc.depthStencilStates, ZUN::Format("%s : the DST_STATE_GROUP", path), Lookup::Exact);
  WarnOfRepeatedNames(desc.blendStates, ZUN::Format("%s : the BLEND_STATE_GROUP", path), Lookup::Exact);
  for (const vEffectTechnique& technique : desc.techniques) {
    WarnOfRepeatedNames(technique.passes, ZUN::Format("%s, technique %s : the pass", path, technique.name.GetString()));
    for (const vEffectPass& pass : technique.passes) {
      const std::string where =
          ZUN::Format("%s, technique %s, pass %s", path, technique.name.GetString(), pass.name.GetString());
      for (uint32_t stage = 0; stage < vShader::kStageCount; ++stage) {
        isValid &= CheckShadersExist(*builder, pass.stageShaders[stage], where + ", " + vShader::ShaderNames[stage]);
      }
      isValid &= CheckShadersExist(*builder, pass.commonShaders, where + ", COMMONS");
      isValid &= CheckTessellationStages(pass, where);
      TellStreamsToAbsentStages(pass, where);
      TellFragmentOutputsThatReachNoTarget(pass, where);
      TellRepeatedVaryings(pass, where);
    }
  }
  return ToStatus(isValid);
}
