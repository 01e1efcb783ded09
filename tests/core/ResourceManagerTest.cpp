/*
 * Exercises the resource manager with files written to a temporary folder and compares the paths,
 * pointers and statuses that come back. The fixture starts the life cycle, then gives the types
 * "Material" and "Effect" one shared loader, the same two extensions and the same two folders, so
 * that differences between the types show. Tests write their files after the folders are
 * registered, so a lookup has to see the disk as it is when called. Many checks turn on who still
 * holds a reference: a temporary ResourcePtr takes one and drops it when the statement ends.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "core/vResourceManager.h"
#include "core/vResourceManagerLifeCycle.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using ResourcePtr = ZUN::vSmartPtr<vResource>;

/// Loads any file whose name does not say "broken".
struct Loader : vResourceLoader {
  vResource* Load(const char* path) const override {
    // The callback is moved out of the member before it runs, so loads it starts itself find the
    // member empty and do not call it again.
    if (whileLoading) std::exchange(whileLoading, nullptr)();
    return std::string_view(path).find("broken") == std::string_view::npos ? new vResource : nullptr;
  }
  vStatus Unload(vResource*) const override { return kStatusOk; }

  mutable std::function<void()> whileLoading;
};

class ResourceManager : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lifeCycle.Initialize());
    manager = vResourceManager::GetInstance();
    for (const char* type : {"Material", "Effect"}) {
      ASSERT_EQ(manager->RegisterLoader(type, loader.Get()), kStatusOk);
      // Given in capitals, yet a bare name finds "a.xml" and not "b.XML" in the tests below: they
      // rely on the extension being lowered when it is registered.
      manager->RegisterExtension(type, ".XML");
      manager->RegisterExtension(type, ".effect");
      manager->RegisterPath(type, dir.PathOf("first/").c_str());
      manager->RegisterPath(type, dir.PathOf("second/").c_str());
    }
  }
  void TearDown() override { lifeCycle.Terminate(); }

  std::string Find(const std::string& name) const {
    // Starts out non-empty, so a failed search has to clear the path to pass the check below.
    ZUN::vString path = "stale";
    const vStatus status = manager->FindResourceW("Effect", name.c_str(), path);
    EXPECT_EQ(Succeeded(status), !path.IsEmpty());
    return path.GetString();
  }

  test::TempDir dir;
  ZUN::vRefPtr<Loader> loader = new Loader;
  vResourceManagerLifeCycle lifeCycle;
  vResourceManager* manager = nullptr;
};

TEST_F(ResourceManager, ProbesPathsThenExtensionsInTheOrderRegistered) {
  EXPECT_EQ(Find("a"), "");
  // Written from the lowest priority to the highest, so each new file has to win over those before
  // it. The folder counts first: "first/a.effect" beats "second/a.xml", although ".xml" was
  // registered before ".effect".
  for (const char* file : {"second/a.effect", "second/a.xml", "first/a.effect", "first/a.xml"}) {
    const std::string path = dir.Write(file, "");
    EXPECT_EQ(Find("a"), path);
  }
}

TEST_F(ResourceManager, ListsAFileAddedInTheTickOfTheFoldersLastChange) {
  namespace fs = std::filesystem;
  dir.Write("first/Other.xml", "");
  const fs::file_time_type changed = fs::last_write_time(dir.PathOf("first"));
  // This call lets the manager see the folder before the second file exists. A listing remembered
  // by the folder's time alone would give the same empty answer again below.
  EXPECT_EQ(manager->ListFilesIgnoringCase("Effect", "steel"), "");
  // A file system whose clock ticks coarsely gives the folder the same time again.
  const std::string added = dir.Write("first/Steel.xml", "");
  fs::last_write_time(dir.PathOf("first"), changed);
  EXPECT_EQ(manager->ListFilesIgnoringCase("Effect", "steel"), added);
}

TEST_F(ResourceManager, ResolvesNamesThatCarryAnExtensionOrAreAbsolute) {
  // A decoy: appending ".xml" to "a.b.xml" would find this file in the earlier folder. The name as
  // given has to win, even from the later one.
  dir.Write("first/a.b.xml.xml", "");
  const std::string dotted = dir.Write("second/a.b.xml", "");
  const std::string upperCase = dir.Write("second/b.XML", "");
  const std::string outside = dir.Write("outside.effect", "");

  EXPECT_EQ(Find("a.b.xml"), dotted);
  EXPECT_EQ(Find("a.b"), dotted);
  EXPECT_EQ(Find("b.XML"), upperCase);
  EXPECT_EQ(Find("b"), "");
  EXPECT_EQ(Find(outside), outside);
  EXPECT_EQ(Find(dir.PathOf("outside")), outside);
}

TEST_F(ResourceManager, LoadRefusesANameWithItsExtensionUnderARelativePath) {
  dir.Write("third/a.xml", "");
  // The working directory belongs to the whole process, so it is put back at the end. The checks
  // in between are EXPECTs, which do not leave the test early.
  const auto workingDirectory = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  manager->RegisterPath("Effect", "third/");

  EXPECT_EQ(Find("a.xml"), "third/a.xml");
  EXPECT_EQ(manager->Load("Effect", "a.xml"), kStatusFail);
  EXPECT_EQ(manager->Load("Effect", "a"), kStatusOk);
  std::filesystem::current_path(workingDirectory);
}

TEST_F(ResourceManager, OnlyEffectsOutliveTheirHolders) {
  const std::string path = dir.Write("first/a.xml", "");
  for (const char* type : {"Material", "Effect"}) {
    const ResourcePtr resource = manager->Get(type, "a");
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetResourceType(), type);
    EXPECT_EQ(resource->GetResourceName(), "a");
    EXPECT_EQ(resource->GetResourcePath(), path.c_str());
    // The entry exists by now, so Get hands out the same object, while Load reports failure for a
    // name that is already loaded.
    EXPECT_EQ(manager->Get(type, "a"), resource.Get());
    EXPECT_EQ(manager->Load(type, "a"), kStatusFail);
  }
  // The loop's pointers are gone here. The material went with its holder, while the effect stays
  // until the cache is purged.
  EXPECT_FALSE(manager->IsLoaded("Material", "a"));
  EXPECT_TRUE(manager->IsLoaded("Effect", "a"));
  manager->PurgeCache();
  EXPECT_FALSE(manager->IsLoaded("Effect", "a"));
}

TEST_F(ResourceManager, TheDefaultStandsInUntilTheFileIsThere) {
  dir.Write("first/default.xml", "");
  dir.Write("first/broken.xml", "");
  EXPECT_EQ(manager->Get("Material", "late"), nullptr);
  manager->RegisterDefaultResource("Material", "default");

  EXPECT_EQ(ResourcePtr(manager->Get("Material", "late"))->GetResourceName(), "default");
  // The pointer of the line above has already let go, and materials do not outlive their holders,
  // so the manager itself must be holding the default.
  EXPECT_TRUE(manager->IsLoaded("Material", "default"));
  EXPECT_EQ(manager->Get("Material", "broken")->GetResourceName(), "default");
  EXPECT_FALSE(manager->IsLoaded("Material", "broken"));

  dir.Write("first/late.xml", "");
  // Access does not load, so it still answers with the default. The Get that follows finds the new
  // file, which shows that the default was never entered under "late".
  EXPECT_EQ(manager->Access("Material", "late")->GetResourceName(), "default");
  EXPECT_EQ(ResourcePtr(manager->Get("Material", "late"))->GetResourceName(), "late");
}

TEST_F(ResourceManager, ADyingResourceRemovesOnlyItsOwnEntry) {
  dir.Write("first/a.xml", "");
  ResourcePtr older = manager->Get("Material", "a");
  // With nullptr for the resource, the entry is removed whichever object it holds. `older` lives
  // on without an entry, and the next Get loads a second object under the same name.
  EXPECT_EQ(manager->Undeclare("Material", "a", nullptr), kStatusOk);
  const ResourcePtr newer = manager->Get("Material", "a");
  ASSERT_NE(older, newer);

  older = nullptr;
  EXPECT_EQ(manager->Access("Material", "a"), newer.Get());
  EXPECT_TRUE(lifeCycle.Terminate());  // and `newer` outlives the manager
  EXPECT_FALSE(lifeCycle.Terminate());
}

TEST_F(ResourceManager, ExternalAndPrivateLoadsBypassTheCache) {
  const std::string path = dir.Write("first/a.xml", "");
  const ResourcePtr instance = manager->Instantiate("Effect", "a");
  ASSERT_TRUE(instance);
  EXPECT_TRUE(instance->GetResourceName().IsEmpty());
  EXPECT_EQ(manager->Instantiate("Effect", "a.xml"), nullptr);
  // The result is dropped, but an effect stays in the cache, and Instantiate refuses a name that
  // is loaded.
  manager->Get("Effect", "a");
  EXPECT_EQ(manager->Instantiate("Effect", "a"), nullptr);

  EXPECT_EQ(manager->LoadExternal("Effect", path.c_str()), kStatusOk);
  EXPECT_EQ(manager->LoadExternal("Effect", path.c_str()), kStatusFail);
  // The entry is keyed by the full path. Unlike an effect loaded by name, it goes once this
  // temporary pointer releases it.
  EXPECT_EQ(ResourcePtr(manager->Access("Effect", path.c_str()))->GetResourceName(), path.c_str());
  EXPECT_FALSE(manager->IsLoaded("Effect", path.c_str()));

  const test::LogCapture log;
  EXPECT_EQ(manager->LoadExternal("Effect", "gone"), kStatusFail);
  EXPECT_TRUE(log.Contains("vResourceManager::LoadExternal : Unable to find resource type Effect name gone"));
}

TEST_F(ResourceManager, ALoaderMayGrowTheTablesWhileItLoads) {
  for (const char* name : {"outer", "0", "1", "2", "3", "4"}) dir.Write(std::string("first/") + name + ".xml", "");
  // Runs inside the outer Get and adds five types and five resources, so whatever that Get keeps
  // across the loader call must survive both tables growing.
  loader->whileLoading = [this] {
    for (const char* name : {"0", "1", "2", "3", "4"}) {
      manager->RegisterLoader(name, nullptr);
      manager->Get("Effect", name);
    }
  };
  ASSERT_NE(manager->Get("Effect", "outer"), nullptr);

  vArray<ZUN::vString> names = {"kept"};
  // Names are appended to what the array already holds, so "kept" stays in front.
  manager->GetResourcesList("Effect", names);
  EXPECT_EQ(names, (vArray<ZUN::vString>{"kept", "0", "1", "2", "3", "4", "outer"}));
}

TEST_F(ResourceManager, RefusesBadRegistrations) {
  EXPECT_EQ(manager->RegisterLoader("Effect", nullptr), kStatusFail);
  EXPECT_EQ(manager->RegisterExtension("Effect", "xml"), kStatusInvalidArgument);
  EXPECT_EQ(manager->RegisterExtension("Effect", nullptr), kStatusInvalidArgument);
  EXPECT_EQ(manager->RegisterPath("Unknown", "/"), kStatusFail);
  EXPECT_EQ(manager->Get(nullptr, nullptr), nullptr);

  const ResourcePtr declared = new vResource;
  EXPECT_EQ(manager->Declare("Effect", "a", declared.Get()), kStatusOk);
  EXPECT_EQ(manager->Declare("Effect", "a", nullptr), kStatusFail);
  EXPECT_EQ(manager->Get("Effect", "a"), declared.Get());
  manager->UndeclareAll();
  EXPECT_EQ(manager->Undeclare("Effect", "a", declared.Get()), kStatusFail);

  manager->Destroy();
  EXPECT_FALSE(manager->IsTypeRegistered("Effect"));
  // The fixture's own pointer is the one reference left, so Destroy released those taken for both
  // types.
  EXPECT_EQ(loader->GetReferenceCount(), 1u);
}

}  // namespace
