/*
 * Keeps one record per resource type, with its loader, extensions, search paths and default name,
 * and a table of the resources declared or loaded under it. Get runs the whole path: it looks the
 * name up, else resolves it to a file, has the loader read it and enters the result, and falls
 * back on the type's default. The name tables hold plain pointers, which a dying resource removes
 * through _Forget; only the keep-alive map prolongs a life. A loader must be registered before the
 * extensions, paths and default of its type.
 */
#include "core/vResourceManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <string_view>
#include <utility>

#include "core/resources/ShadowedFiles.h"
#include "core/vEngineData.h"
#include "kernel/vAllocationWatch.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"

namespace {

/// Effects are costly to build and are asked for again and again, so they outlive their users.
constexpr std::string_view kKeptAliveTypes[] = {"Effect", "SceneEffect", "ResourceDeclarations", "PQOVA_0", "PQOVA_1"};

std::string_view Text(const char* text) { return text ? text : ""; }

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// Takes "/a", "C:" and "\\host" as absolute. A lone "/" is too short and counts as relative.
bool IsAbsolute(std::string_view path) {
  return path.size() >= 2 && (path[0] == '/' || path[1] == ':' || path.starts_with("\\\\"));
}

// The order of registration decides: with ".dds" before ".tga", "Grid.dds" wins where both files
// exist.
std::optional<std::string> FindWithExtension(const std::string& stem, const std::vector<std::string>& extensions) {
  for (const std::string& extension : extensions) {
    if (std::string candidate = stem + extension; Exists(candidate)) return candidate;
  }
  return std::nullopt;
}

void AppendUnique(std::vector<std::string>& list, std::string_view text) {
  if (std::ranges::find(list, text) == list.end()) list.emplace_back(text);
}

}  // namespace

vResourceManager* vResourceManager::s_pInstance = nullptr;

bool vResourceManager::CreateInstance() {
  if (!s_pInstance) s_pInstance = new (std::nothrow) vResourceManager;
  return s_pInstance != nullptr;
}

// The instance pointer is cleared only after the delete, so resources that die inside the
// destructor still reach the manager through GetInstance.
bool vResourceManager::DestroyInstance() {
  if (!s_pInstance) return false;
  delete s_pInstance;
  s_pInstance = nullptr;
  return true;
}

// Dying resources and loaders call back, so the tables are emptied while the manager is still whole.
vResourceManager::~vResourceManager() {
  PurgeCache();
  Destroy();
}

// The index is the size of m_types before the new record is added, so the first type gets 0. A
// second loader for the same type is refused before m_types grows, which keeps indices and records
// in step.
vStatus vResourceManager::RegisterLoader(const char* type, vResourceLoader* loader) {
  if (!m_typeIndices.Insert(Text(type), static_cast<uint32_t>(m_types.size())).inserted) return kStatusFail;
  m_types.emplace_back().loader = loader;
  return kStatusOk;
}

vStatus vResourceManager::RegisterExtension(const char* type, const char* extension) {
  ResourceType* record = _FindType(type);
  if (!record) return kStatusFail;
  // A null extension reads as empty text and is turned away here too, so the string below is not
  // built from null.
  if (!Text(extension).starts_with('.')) return kStatusInvalidArgument;

  std::string lowerCase = extension;
  // std::tolower is undefined for negative values, which a plain char above 127 may have; hence
  // the step through unsigned char.
  for (char& character : lowerCase) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  AppendUnique(record->extensions, lowerCase);
  return kStatusOk;
}

// The path is later put straight in front of the name, so it must bring its own closing separator:
// "data/" and "Grid" give "data/Grid", while "data" would give "dataGrid".
vStatus vResourceManager::RegisterPath(const char* type, const char* path) {
  ResourceType* record = _FindType(type);
  if (!record) return kStatusFail;
  AppendUnique(record->searchPaths, Text(path));
  return kStatusOk;
}

vStatus vResourceManager::RegisterDefaultResource(const char* type, const char* name) {
  ResourceType* record = _FindType(type);
  if (!record) return kStatusFail;
  record->defaultName = Text(name);
  return kStatusOk;
}

bool vResourceManager::IsTypeRegistered(const char* type) const { return _FindType(type) != nullptr; }

// Fails for an unregistered type or a name already taken, whose entry then stays as it was. The
// table takes no reference, so the resource must be kept alive elsewhere.
vStatus vResourceManager::Declare(const char* type, const char* name, vResource* resource) {
  ResourceType* record = _FindType(type);
  return ToStatus(record && record->names.Insert(Text(name), resource).inserted);
}

// The name alone picks the entry to remove; _Forget is the one that also compares the pointer.
vStatus vResourceManager::Undeclare(const char* type, const char* name, vResource* /*resource*/) {
  ResourceType* record = _FindType(type);
  return ToStatus(record && record->names.Remove(Text(name)));
}

// Empties the name tables but leaves loaders, extensions, paths and defaults registered, so the
// types can load again.
void vResourceManager::UndeclareAll() {
  for (ResourceType& record : m_types) record.names.Clear();
}

void vResourceManager::Destroy() {
  // The indices go first: a resource or loader that calls back while m_types is being cleared then
  // finds no type, rather than a record that is half destroyed.
  m_typeIndices.Clear();
  m_types.clear();
}

void vResourceManager::Print() const {
  for (const auto& type : m_typeIndices) {
    std::string line = ZUN::Format("%s, index : %d : ", type.key.GetString(), static_cast<int>(type.value));
    for (const auto& entry : m_types[type.value].names) {
      line += ZUN::Format("(%s %p), ", entry.key.GetString(), static_cast<const void*>(entry.value));
    }
    ZUN::LogDefault(ZUN::kLogWarning, "%s", line.c_str());
  }
}

// Load refuses a name that is already in the table, so IsLoaded has to be asked first. A failed
// load gives the type's default, or null if there is none.
vResource* vResourceManager::Get(const char* type, const char* name, bool /*flag*/) {
  if (!IsLoaded(type, name) && Failed(Load(type, name))) return _AccessDefault(type);
  return Access(type, name);
}

// Does not load the name asked for, but a miss may load the type's default. Null means an
// unregistered type or a default that cannot be had.
vResource* vResourceManager::Access(const char* type, const char* name) {
  const ResourceType* record = _FindType(type);
  if (!record) return nullptr;
  vResource* const* entry = record->names.Find(Text(name));
  return entry ? *entry : _AccessDefault(type);
}

bool vResourceManager::IsLoaded(const char* type, const char* name) const {
  const ResourceType* record = _FindType(type);
  return record && record->names.Contains(Text(name));
}

// Fails for a null type, an empty name, a type without a loader and a name already loaded. The
// record is used only up to the call of _Load, since the loader may change the tables.
vStatus vResourceManager::Load(const char* type, const char* name) {
  if (!type || Text(name).empty()) return kStatusFail;
  const ResourceType* record = _FindLoadableType(type, name);
  if (!record) return kStatusFail;

  const std::optional<std::string> path = _Resolve(type, name, *record);
  // What stands beside one of the engine's own files has been told as passed over.
  if (!_CheckExtension(name, *record) && !IsAbsolute(Text(name)) && !vEngineData::Find(type, name))
    TellShadowedFiles(Text(type), Text(name), path, record->searchPaths, record->extensions);
  // A name that carries its extension is accepted only if it resolves to an absolute path:
  // "Grid.dds" found under "data/" is refused, but found under "/game/data/" it loads.
  if (!path || (_CheckExtension(name, *record) && !IsAbsolute(*path))) return kStatusFail;

  vResource* resource = _Load(type, name, path->c_str());
  // Cache ignores null, so a failed load of a kept-alive type adds nothing.
  if (std::ranges::find(kKeptAliveTypes, type) != std::end(kKeptAliveTypes)) Cache(resource);
  return ToStatus(resource != nullptr);
}

// The path serves as both file and name, so the resource is later found under the full path.
// Search paths and extensions play no part.
vStatus vResourceManager::LoadExternal(const char* type, const char* path) {
  if (!path || !_FindLoadableType(type, path)) return kStatusFail;
  if (!Exists(path)) {
    ZUN::LogDefault(ZUN::kLogWarning, "vResourceManager::LoadExternal : Unable to find resource type %s name %s",
                    Text(type).data(), path);
    return kStatusFail;
  }
  return ToStatus(_Load(type, path, path) != nullptr);
}

// Gives a resource that is neither named nor entered in the tables, so the manager keeps no hold
// on it. It returns null if the name is already loaded. An extension is added to the name in every
// case, so "Grid" is sought as "Grid.dds".
vResource* vResourceManager::Instantiate(const char* type, const char* name) {
  const ResourceType* record = _FindLoadableType(type, name);
  if (!record) return nullptr;

  if (const std::optional<std::string> engineFile = _FindEngineFile(type, Text(name), *record))
    return Exists(*engineFile) ? record->loader->Load(engineFile->c_str()) : nullptr;
  for (const std::string& searchPath : record->searchPaths) {
    const auto path = FindWithExtension(searchPath + std::string(Text(name)), record->extensions);
    if (path) return record->loader->Load(path->c_str());
  }
  return nullptr;
}

// A null argument leaves outPath as it was; any other failure empties it. Load may still refuse a
// path found here, as it has a further rule for names with extensions.
vStatus vResourceManager::FindResourceW(const char* type, const char* name, ZUN::vString& outPath) const {
  if (!type || !name) return kStatusFail;
  const ResourceType* record = _FindType(type);
  const std::optional<std::string> path = record ? _Resolve(type, name, *record) : std::nullopt;
  outPath = path ? path->c_str() : "";
  return ToStatus(path.has_value());
}

std::string vResourceManager::ListFilesIgnoringCase(const char* type, const char* name) const {
  const ResourceType* record = type && name ? _FindType(type) : nullptr;
  // The leading :: reaches the free function; without it the member of the same name would hide
  // it.
  return record ? ::ListFilesIgnoringCase(name, record->searchPaths, record->extensions) : std::string();
}

std::string vResourceManager::ListFilesNear(const char* type, const char* name) const {
  const ResourceType* record = type && name ? _FindType(type) : nullptr;
  return record ? ::ListFilesNear(name, record->searchPaths, record->extensions) : std::string();
}

// Files that differ only in letter case are reported first, and merely similar ones only if there
// are none. A separator in the list picks the verb: "(A.dds is near)", but "(A.dds, B.dds are
// near)".
std::string vResourceManager::DescribeNearFiles(const char* type, const char* name) const {
  if (const std::string files = ListFilesIgnoringCase(type, name); !files.empty())
    return "(" + files + " names it but for letter case, and names are case-sensitive)";
  const std::string near = ListFilesNear(type, name);
  return near.empty() ? near : "(" + near + (near.find(", ") == std::string::npos ? " is" : " are") + " near)";
}

// Appends to what the array already holds. A type without a loader adds nothing, even if names
// were declared for it.
void vResourceManager::GetResourcesList(const char* type, vArray<ZUN::vString>& names) const {
  const ResourceType* record = _FindType(type);
  if (!record || !record->loader) return;
  for (const auto& entry : record->names) names.Append(entry.key);
}

// Keyed by the pointer, so caching a resource again does not add a second entry.
void vResourceManager::Cache(vResource* resource) {
  if (resource) m_keepAlive[resource] = resource;
}

// The map is emptied before its references are released, so a destructor that comes back to the
// manager meets an empty map and not one in the middle of being cleared.
void vResourceManager::PurgeCache() { const auto released = std::exchange(m_keepAlive, {}); }

vResource* vResourceManager::_AccessDefault(const char* type) {
  const ResourceType* record = _FindType(type);
  if (!record || record->defaultName.empty()) return nullptr;

  // A copy, because Load may run a loader that changes the tables and leaves the record dangling.
  const std::string name = record->defaultName;
  if (!IsLoaded(type, name.c_str())) {
    if (Failed(Load(type, name.c_str()))) return nullptr;
    // The name table does not keep the default alive, so it is cached when it is loaded here. One
    // that was already loaded is returned without being cached.
    Cache(Access(type, name.c_str()));
  }
  // The name is in the table by now, so Access does not come back here in a loop.
  return Access(type, name.c_str());
}

vResourceManager::ResourceType* vResourceManager::_FindType(const char* type) {
  return const_cast<ResourceType*>(std::as_const(*this)._FindType(type));
}

// The pointer leads into a vector and is good only until a type is registered or the tables are
// destroyed. A null type is looked up as empty text.
const vResourceManager::ResourceType* vResourceManager::_FindType(const char* type) const {
  const uint32_t* index = m_typeIndices.Find(Text(type));
  return index ? &m_types[*index] : nullptr;
}

const vResourceManager::ResourceType* vResourceManager::_FindLoadableType(const char* type, const char* name) const {
  const ResourceType* record = _FindType(type);
  return record && record->loader && !record->names.Contains(Text(name)) ? record : nullptr;
}

// The type must be registered, which both callers have checked, as the lookup of the loader is not
// tested for null.
vResource* vResourceManager::_Load(const char* type, const char* name, const char* path) {
  // The loader may call back and change the tables, so nothing that points into them is kept across the call.
  const ZUN::vRefPtr<vResourceLoader> loader = _FindType(type)->loader;
  const ZUN::vAllocationWatch watch;
  vResource* resource = loader->Load(path);
  if (!resource) return nullptr;

  resource->SetResourceType(type);
  resource->SetResourceName(name);
  resource->SetResourcePath(path);
  // A resource built while an allocation failed may be incomplete, so it is thrown away. It
  // already has its type and name, but _Forget compares pointers and so leaves an entry of the
  // same name alone.
  if (watch.HasFailed()) {
    ZUN::DestroyUnheld(resource);
    return nullptr;
  }
  // Looked up afresh after the loader has run. If the loader itself entered this name, the entry
  // now points to the new resource.
  if (ResourceType* record = _FindType(type)) record->names[name] = resource;
  return resource;
}

// The entry is removed only if it points to this very resource. Another one that has since taken
// the name stays in the table.
void vResourceManager::_Forget(const vResource& resource) {
  ResourceType* record = _FindType(resource.GetResourceType().GetString());
  if (!record) return;
  vResource* const* entry = record->names.Find(resource.GetResourceName());
  if (entry && *entry == &resource) record->names.Remove(resource.GetResourceName());
}

// Compares the end of the name without regard to case, so "Grid.DDS" matches ".dds". The length
// test keeps substr from starting before the name.
bool vResourceManager::_CheckExtension(std::string_view name, const ResourceType& type) {
  return std::ranges::any_of(type.extensions, [name](std::string_view extension) {
    return name.size() >= extension.size() &&
           ZUN::EqualsIgnoringCase(name.substr(name.size() - extension.size()), extension);
  });
}

std::optional<std::string> vResourceManager::_FindEngineFile(std::string_view typeName, std::string_view name,
                                                             const ResourceType& type) {
  std::optional<std::string> engineFile = vEngineData::Find(typeName, name);
  if (engineFile) TellPassedOverFiles(typeName, name, *engineFile, type.searchPaths, type.extensions);
  return engineFile;
}

// Tries the engine's own file first, then an absolute name as it stands, then each search path in
// order of registration. A name with a registered extension must exist exactly; any other is tried
// with every extension.
std::optional<std::string> vResourceManager::_Resolve(const char* typeName, const std::string& name,
                                                      const ResourceType& type) {
  // Nothing stands in for one of the engine's own files, even where it is missing.
  if (std::optional<std::string> engineFile = _FindEngineFile(typeName, name, type))
    return Exists(*engineFile) ? engineFile : std::nullopt;
  const bool hasExtension = _CheckExtension(name, type);
  const auto find = [&](const std::string& candidate) -> std::optional<std::string> {
    if (!hasExtension) return FindWithExtension(candidate, type.extensions);
    return Exists(candidate) ? std::optional(candidate) : std::nullopt;
  };

  if (IsAbsolute(name)) return find(name);
  // Files written on Windows separate folders with backslashes, which this system's paths do not: "textures\Grid"
  // means the file Grid in the folder textures.
  std::string slashed = name;
  std::ranges::replace(slashed, '\\', '/');
  for (const std::string& searchPath : type.searchPaths) {
    // The name as given goes before its slashed form, so a file whose name really contains a
    // backslash is still found.
    if (auto path = find(searchPath + name)) return path;
    if (slashed != name) {
      if (auto path = find(searchPath + slashed)) return path;
    }
  }
  return std::nullopt;
}
