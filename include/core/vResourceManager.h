#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/vResource.h"
#include "core/vResourceLoader.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHash.h"
#include "kernel/vRefPtr.h"
#include "kernel/vSmartPtr.h"
#include "kernel/vStatus.h"
#include "kernel/vString.h"

/// Finds, loads and shares every file-backed resource, addressed by a type such as "Effect" and a name.
///
/// The engine registers nothing here. Before the first lookup the host registers each type with its loader, file
/// extensions, search paths and, if it likes, a default resource. The engine's own files need no search path, and
/// none can replace them: a name that the engine's data holds is always resolved there (see vEngineData).
///
///  - loaded: "Effect", "SceneEffect", "ResourceDeclarations", "PQOVA_0", "PQOVA_1", "ConstantBuffer", "Material",
///    and, with a loader of the host's that yields vTextureResource, "Texture" and "TexturePOT";
///  - only located, so their loader may be null: "Config", "Schema", "Shader".
///
/// An entry does not keep its resource alive: lookups return plain pointers, and callers hold them in a ZUN::vSmartPtr.
/// Only the five effect types and the defaults that a failed lookup loaded stay until PurgeCache.
///
/// One per process. It takes no lock: use it from the thread that drives the engine. A null text counts as "".
class VRENDER_API vResourceManager {
 public:
  /// Keeps the instance if there is one.
  static bool CreateInstance();
  /// False if there is no instance. Resources that are still referenced outlive the manager.
  static bool DestroyInstance();
  static vResourceManager* GetInstance() { return s_pInstance; }

  // Registration. Everything but RegisterLoader fails for a type that is not registered.

  /// Registers a new type. Fails if it exists: a loader cannot be replaced.
  vStatus RegisterLoader(const char* type, vResourceLoader* loader);
  /// The extension must begin with '.', or the result is kStatusInvalidArgument. It is stored in lower case, which is
  /// how it is appended to names; mind that file names are case-sensitive.
  vStatus RegisterExtension(const char* type, const char* extension);
  /// The path is a plain prefix, so a directory must end with its separator. Register absolute paths: see Load.
  vStatus RegisterPath(const char* type, const char* path);
  /// Names the resource that stands in when a lookup fails. It is loaded when first needed.
  vStatus RegisterDefaultResource(const char* type, const char* name);
  bool IsTypeRegistered(const char* type) const;

  // Names.

  /// Enters a resource under a name that is still free. No reference is taken, and the resource leaves the table on
  /// its own only if its own type and name are set to match.
  vStatus Declare(const char* type, const char* name, vResource* resource);
  /// Removes the name, whichever resource it stands for.
  vStatus Undeclare(const char* type, const char* name, vResource* resource);
  void UndeclareAll();
  /// Drops all types and names. The keep-alive cache stays.
  void Destroy();
  /// Logs every type with its entered names.
  void Print() const;

  // Lookup and loading.

  /// The entered resource, else the freshly loaded one, else the type's default, else null. Failures are not
  /// remembered. The flag has no effect.
  vResource* Get(const char* type, const char* name, bool flag = true);
  /// The entered resource, else the type's default, which may be loaded for it. Never loads `name` itself.
  vResource* Access(const char* type, const char* name);
  bool IsLoaded(const char* type, const char* name) const;
  /// Finds the file as FindResourceW does, loads it and enters it. Fails if the name is entered already, and for a name
  /// that carries its extension and is found under a relative search path.
  vStatus Load(const char* type, const char* name);
  /// Loads the file at exactly that path and enters it under the path. It is never kept alive by the cache.
  vStatus LoadExternal(const char* type, const char* path);
  /// Loads a private, unreferenced copy that is neither named nor entered. An extension is always appended. Null if
  /// the name is entered.
  vResource* Instantiate(const char* type, const char* name);
  /// Finds the file without loading it. An absolute name ignores the search paths; a name of the engine's own data is
  /// found there; any other is tried under each search path in turn. A name that does not end in one of the type's
  /// extensions, in any letter case, is tried with each of them.
  vStatus FindResourceW(const char* type, const char* name, ZUN::vString& outPath) const;
  /// For the message that `name` is not found: the files of the type's search paths that it names but for letter
  /// case, listed; "" when there are none.
  std::string ListFilesIgnoringCase(const char* type, const char* name) const;
  /// Likewise, the files whose names differ from `name` by a slip, or hold it with a prefix or suffix more.
  std::string ListFilesNear(const char* type, const char* name) const;
  /// "(FILES names it but for letter case, and names are case-sensitive)", else "(FILES is near)", else "".
  std::string DescribeNearFiles(const char* type, const char* name) const;
  /// Appends the entered names of a type that has a loader.
  void GetResourcesList(const char* type, vArray<ZUN::vString>& names) const;

  /// Keeps the resource alive until PurgeCache or the end of the manager.
  void Cache(vResource* resource);
  void PurgeCache();

 protected:
  vResource* _AccessDefault(const char* type);

 private:
  friend class vResource;

  struct ResourceType {
    ZUN::vRefPtr<vResourceLoader> loader;
    std::vector<std::string> searchPaths;
    std::vector<std::string> extensions;  // lower case, with the dot
    std::string defaultName;
    ZUN::vHash<ZUN::vString, vResource*> names;
  };

  vResourceManager() = default;
  ~vResourceManager();

  ResourceType* _FindType(const char* type);
  const ResourceType* _FindType(const char* type) const;
  /// The type, if it has a loader and the name is still free.
  const ResourceType* _FindLoadableType(const char* type, const char* name) const;
  /// Runs the type's loader, names the result and enters it.
  vResource* _Load(const char* type, const char* name, const char* path);
  /// Removes the resource's name, unless that has passed to another resource.
  void _Forget(const vResource& resource);

  static bool _CheckExtension(std::string_view name, const ResourceType& type);
  /// The engine's own file of the name, which no search path can stand in for (see vEngineData).
  static std::optional<std::string> _FindEngineFile(std::string_view typeName, std::string_view name,
                                                    const ResourceType& type);
  static std::optional<std::string> _Resolve(const char* typeName, const std::string& name, const ResourceType& type);

  static vResourceManager* s_pInstance;

  ZUN::vHash<ZUN::vString, uint32_t> m_typeIndices;
  std::vector<ResourceType> m_types;
  ZUN::vHash<vResource*, ZUN::vSmartPtr<vResource>> m_keepAlive;
};
