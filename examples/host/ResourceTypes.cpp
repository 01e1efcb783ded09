/*
 * Tells the resource manager how each type of file is loaded and where it is looked for. One local
 * helper registers a type's loader, extensions and search paths, and the calls below it serve as
 * the table of types. The paths come from the data folders given to Engine::Start.
 */
#include "core/vResourceManager.h"
#include "effects/vEffectLoaders.h"
#include "host/Engine.h"
#include "host/TextureLoader.h"
#include "scene/vMaterialLoader.h"

namespace example {

void RegisterResourceTypes(const Folders& dataFolders) {
  vResourceManager& manager = *vResourceManager::GetInstance();
  const auto add = [&](const char* type, const ZUN::vRefPtr<vResourceLoader>& loader, const char* subFolder,
                       std::initializer_list<const char*> extensions) {
    manager.RegisterLoader(type, loader.Get());
    for (const char* extension : extensions) manager.RegisterExtension(type, extension);
    // Paths go in folder by folder: for "Texture" with the folders /a and /b, the order is
    // /a/textures/, /a/, /b/textures/, /b/.
    for (const std::filesystem::path& folder : dataFolders) {
      // A search path is a plain prefix, so it ends in a separator.
      manager.RegisterPath(type, (std::filesystem::absolute(folder) / subFolder / "").c_str());
      manager.RegisterPath(type, (std::filesystem::absolute(folder) / "").c_str());
    }
  };

  using ZUN::MakeRefPtr;
  add("Effect", MakeRefPtr<vEffectXMLLoader>(), "effects", {".xml"});
  add("SceneEffect", MakeRefPtr<vSceneEffectLoader>(), "effects", {".xml"});
  add("ResourceDeclarations", MakeRefPtr<vResourceDeclarationsLoader>(), "effects", {".xml"});
  add("PQOVA_0", MakeRefPtr<vPQOVA0Loader>(), "legacy-effects", {".xml"});
  add("PQOVA_1", MakeRefPtr<vPQOVA1Loader>(), "client-effects", {".xml"});
  add("ConstantBuffer", MakeRefPtr<vConstantBufferXMLLoader>(), "constant-buffers", {".xml"});
  add("Material", MakeRefPtr<vMaterialLoader>(), "materials", {".json"});
  add("Texture", MakeRefPtr<TextureLoader>(), "textures", {".dds", ".png"});
  // Shares class, sub-folder and extensions with "Texture", but gets a loader object and
  // registrations of its own.
  add("TexturePOT", MakeRefPtr<TextureLoader>(), "textures", {".dds", ".png"});
  // These are only located; the engine reads them itself.
  add("Config", nullptr, "config", {".js"});
  add("Schema", nullptr, "schemas", {".xsd"});
  add("Shader", nullptr, "shaders", {".glsl"});

  // Only this type gets a default resource here.
  manager.RegisterDefaultResource("PQOVA_1", "pqovaError");
}

}  // namespace example
