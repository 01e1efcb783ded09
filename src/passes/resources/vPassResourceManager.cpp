/*
 * Keeps the declared resource descriptions and hands out the resources and shared frame buffers
 * that runtimes use. Declarations are counted by name, and the last undeclare drops the
 * description together with the global and temporary resources of that name. Temporaries and
 * shared frame buffers are stamped with the frame number at each use, and NextFrame drops those
 * left idle. The state is in the single PassResourceTables, whose mutex Lock and Unlock work on;
 * of the functions here only ReleaseSharedFramebuffer takes the lock itself.
 */
#include "passes/vPassResourceManager.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "graphics/vGraphicsCore.h"
#include "kernel/MurmurHash3.h"
#include "kernel/vLog.h"
#include "kernel/vNearName.h"
#include "kernel/vString.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
#include "passes/resources/PassResourceTables.h"

namespace {

using BaseSizes = vPassRuntimeResource::BaseSizes;

PassResourceTables& Tables() { return PassResourceTables::Get(); }

BaseSizes GetBaseSizes(handletd<vRenderBuffer> renderBuffer) {
  BaseSizes sizes;
  for (size_t i = 0; i < sizes.size(); ++i)
    vPassResourceManager::GetSize(renderBuffer, sizes[i], static_cast<uint8_t>(i));
  return sizes;
}

/// A creation that failed is remembered, until the entry ages out.
template <class Key>
vPassRuntimeResource* UseTemporary(PassResourceTables::Temporaries<Key>& temporaries, uint32_t id, const Key& key,
                                   const BaseSizes& sizes) {
  auto& ofName = temporaries[id];
  auto found = std::ranges::find(ofName, key, &PassResourceTables::Temporary<Key>::key);
  if (found == ofName.end()) found = ofName.insert(found, {0, key, vPassRuntimeResource::CreateInstance(id, sizes)});
  // Stamped on a hit as well as after an insert, whose 0 could otherwise look idle to DropIdle.
  found->lastUse = Tables().frame;
  return found->resource.Get();
}

template <class Key>
void DropIdle(PassResourceTables::Temporaries<Key>& temporaries) {
  for (auto& ofName : temporaries)
    std::erase_if(ofName.value, [](const auto& temporary) { return Tables().IsIdle(temporary.lastUse); });
}

}  // namespace

void vPassResourceManager::Lock() { Tables().mutex.LockF(); }

void vPassResourceManager::Unlock() { Tables().mutex.UnlockF(); }

// Counts one use for each entry and returns the ids for UndeclareResourcesSet to give back. On
// kStatusFail the whole set is declared all the same, so it still has to be undeclared.
vStatus vPassResourceManager::DeclareResourcesSet(const vArray<vPassSystemResourceDesc>& descs, vArray<uint32_t>& ids,
                                                  const char* source) {
  vStatus status = kStatusOk;
  ids.Clear();
  for (uint32_t i = 0; i < descs.Count(); ++i) {
    const vPassSystemResourceDesc& desc = descs[i];
    PassResourceTables::DeclaredDesc& declared = Tables().resourceDescs[desc.name];
    // The lookup above makes an entry with count 0 when the name is new. An equal description only
    // raises the count.
    if (declared.count++ == 0) {
      declared.desc = desc;
      declared.source = source ? source : "";
    } else if (declared.desc != desc) {
      // Looks only at the entries before this one, to tell a clash within the set from one with a
      // set declared earlier.
      const bool isTwiceHere =
          std::any_of(descs.begin(), descs.begin() + i,
                      [&](const vPassSystemResourceDesc& earlier) { return earlier.name == desc.name; });
      ZUN::LogDefault(ZUN::kLogWarning,
                      "Resource %x is already declared using a different desc.\n  resource \"%s\"%s%s, %s; this "
                      "description replaces the earlier one",
                      desc.name, RecallResourceName(desc.name).c_str(), source ? " in " : "", source ? source : "",
                      isTwiceHere ? "which declares it twice" : "and in another pass system that is in use");
      declared.desc = desc;
      declared.source = source ? source : "";
      status = kStatusFail;
    }
    // Done for duplicates too: a name listed twice in a set adds 2 to the count and stands twice
    // in `ids`, so undeclaring them takes off the same 2.
    ids.Append(desc.name);
  }
  return status;
}

void vPassResourceManager::ReplaceDesc(const vPassSystemResourceDesc& desc) {
  // The count and the source stay as they are; an undeclared name is ignored.
  if (PassResourceTables::DeclaredDesc* declared = Tables().resourceDescs.Find(desc.name)) declared->desc = desc;
}

vStatus vPassResourceManager::UndeclareResourcesSet(const vArray<uint32_t>& ids) {
  PassResourceTables& tables = Tables();
  vStatus status = kStatusOk;
  for (const uint32_t id : ids) {
    PassResourceTables::DeclaredDesc* declared = tables.resourceDescs.Find(id);
    // The remaining ids are still handled, so one unknown id does not keep the others declared.
    if (!declared) {
      ZUN::LogDefault(ZUN::kLogWarning, "Unable to undeclare Resource %x", id);
      status = kStatusFail;
    } else if (--declared->count == 0) {
      // The resources below go with the description, or a later declaration of the same name would
      // be handed ones made from the old one. `declared` is no longer usable after this line.
      tables.resourceDescs.Remove(id);
      tables.globalResources.Remove(id);
      tables.sharedTemporaries.Remove(id);
      tables.renderBufferTemporaries.Remove(id);
    }
  }
  return status;
}

bool vPassResourceManager::IsDeclared(uint32_t id) { return Tables().resourceDescs.Contains(id); }

const vPassSystemResourceDesc* vPassResourceManager::GetDesc(uint32_t id) {
  // The pointer leads into the table, so it must not be kept beyond the undeclaring of the name.
  if (const PassResourceTables::DeclaredDesc* declared = Tables().resourceDescs.Find(id)) return &declared->desc;
  // Id 0 is that of no name at all: an optional name that is absent is not a fault.
  if (id != 0 && !Tables().toldUnusable.contains(id)) {
    TellOnce("%s : Desc %x not found\n  no resource set declares the resource \"%s\"", "vPassResourceManager::GetDesc",
             id, RecallResourceName(id).c_str());
  }
  return nullptr;
}

const vPassSystemResourceDesc* vPassResourceManager::GetDesc(uint32_t id, vPassSystemResourceDesc::EType type) {
  // Says nothing about a missing name or another type, unlike the lookup by id alone.
  const PassResourceTables::DeclaredDesc* declared = Tables().resourceDescs.Find(id);
  return declared && declared->desc.type == type ? &declared->desc : nullptr;
}

namespace {

// FindNearName and IsBackBuffer both read this list, so a name added here is known to both.
constexpr std::pair<std::string_view, vStereoType::Type> kBackBuffers[] = {
    {"BackBuffer", vStereoType::Mono},          {"BackBuffer.1", vStereoType::Mono},
    {"BackBufferZ.1", vStereoType::Mono},       {"BackBufferLeft", vStereoType::Left},
    {"BackBufferLeft.1", vStereoType::Left},    {"BackBufferLeftZ.1", vStereoType::Left},
    {"BackBufferRight", vStereoType::Right},    {"BackBufferRight.1", vStereoType::Right},
    {"BackBufferRightZ.1", vStereoType::Right},
};

}  // namespace

std::string vPassResourceManager::FindNearName(std::string_view name) {
  std::vector<std::string> known;
  for (const auto& [backBuffer, stereoType] : kBackBuffers) known.emplace_back(backBuffer);
  for (const auto& entry : Tables().resourceDescs) known.push_back(RecallResourceName(entry.key));
  // Two passes, so that a name differing only in case wins over one that is a slip away but stands
  // earlier. Within each pass the back buffers come first.
  for (const std::string& each : known)
    if (ZUN::EqualsIgnoringCase(each, name)) return each;
  for (const std::string& each : known)
    if (ZUN::IsOneSlipApart(each, name)) return each;
  return {};
}

bool vPassResourceManager::IsBackBuffer(uint32_t id, vStereoType::Type* stereoType) {
  // The names are hashed once, at the first call; later calls only compare ids.
  static const auto s_backBuffers = [] {
    std::array<std::pair<uint32_t, vStereoType::Type>, std::size(kBackBuffers)> ids;
    std::ranges::transform(kBackBuffers, ids.begin(),
                           [](const auto& entry) { return std::pair(ZUN::HashName(entry.first), entry.second); });
    return ids;
  }();
  const auto found = std::ranges::find_if(s_backBuffers, [id](const auto& entry) { return entry.first == id; });
  const bool isBackBuffer = found != std::end(s_backBuffers);
  // Written in either case, with Mono for an id that is no back buffer. The pointer may be null.
  if (stereoType) *stereoType = isBackBuffer ? found->second : vStereoType::Mono;
  return isBackBuffer;
}

vPassRuntimeResource* vPassResourceManager::GetPassResourceGlobal(uint32_t id) {
  // The sizes are left empty, as no render buffer is involved in a global resource.
  return vPassRuntimeResource::FindOrCreate(Tables().globalResources, id, {});
}

vPassRuntimeResource* vPassResourceManager::GetPassResourceTempRenderBuffer(uint32_t id,
                                                                            handletd<vRenderBuffer> renderBuffer) {
  // Keyed by handle, so two render buffers of equal size still get separate resources, and
  // ResizeResources can find those of one render buffer.
  return UseTemporary(Tables().renderBufferTemporaries, id, renderBuffer, GetBaseSizes(renderBuffer));
}

vPassRuntimeResource* vPassResourceManager::GetPassResourceTemp(uint32_t id, handletd<vRenderBuffer> renderBuffer) {
  const BaseSizes sizes = GetBaseSizes(renderBuffer);
  // Keyed by the first size, so two render buffers of 1920 by 1080 share the resource. After one
  // is resized to 1280 by 720, its next call looks under the new key, and the old entry ages out
  // once nobody asks for it.
  return UseTemporary(Tables().sharedTemporaries, id, sizes[0], sizes);
}

handletd<vFrameBuffer> vPassResourceManager::GetSharedFramebuffer(const vFrameBuffer::Desc& desc) {
  PassResourceTables& tables = Tables();
  if (const handletd<vFrameBuffer>* shared = tables.sharedFramebufferIndex.Find(desc)) {
    tables.sharedFramebuffers[*shared].lastUse = tables.frame;
    return *shared;
  }
  handletd<vFrameBuffer> framebuffer;
  vGraphicsCore::CreateFrameBuffer(nullptr, desc, &framebuffer);
  // A failure is not recorded, so the next call tries again, unlike in UseTemporary.
  if (framebuffer) {
    tables.sharedFramebufferIndex.Insert(desc, framebuffer);
    tables.sharedFramebuffers.Insert(framebuffer, {tables.frame, desc});
  }
  return framebuffer;
}

void vPassResourceManager::ReleaseSharedFramebuffer(handletd<vFrameBuffer> framebuffer) {
  // Execute contexts drop their render targets after the frame has let go of the lock.
  const ScopedLock lock;
  PassResourceTables& tables = Tables();
  const PassResourceTables::SharedFramebuffer* shared = tables.sharedFramebuffers.Find(framebuffer);
  // A frame buffer that is not in the shared table is left alone, so callers need not tell the two
  // kinds apart.
  if (!shared) return;
  vGraphicsCore::DeleteFrameBuffer(nullptr, framebuffer);
  // `shared` points into the other table, so its description is read here before that entry is
  // removed.
  tables.sharedFramebufferIndex.Remove(shared->desc);
  tables.sharedFramebuffers.Remove(framebuffer);
}

void vPassResourceManager::NextFrame() {
  PassResourceTables& tables = Tables();
  // Collected first, because ReleaseSharedFramebuffer removes entries from the table that is being
  // walked.
  std::vector<handletd<vFrameBuffer>> idle;
  for (const auto& shared : tables.sharedFramebuffers) {
    if (tables.IsIdle(shared.value.lastUse)) idle.push_back(shared.key);
  }
  for (const handletd<vFrameBuffer> framebuffer : idle) ReleaseSharedFramebuffer(framebuffer);
  DropIdle(tables.sharedTemporaries);
  DropIdle(tables.renderBufferTemporaries);
  // Comes last, so the ages above are measured by the frame that ends. An entry last used in frame
  // 10 is dropped at the end of frame 11 + kMaxIdleFrames; the unsigned difference in IsIdle holds
  // even when the counter wraps to 0.
  ++tables.frame;
}

void vPassResourceManager::Terminate() {
  PassResourceTables& tables = Tables();
  tables.globalResources.Clear();
  tables.resourceDescs.Clear();
  tables.sharedTemporaries.Clear();
  tables.renderBufferTemporaries.Clear();
  // The back-end frees the frame buffers that are left when it stops.
  tables.sharedFramebufferIndex.Clear();
  tables.sharedFramebuffers.Clear();
  // Follows the clears, since resources destroyed by them hand their deletions to the back-end.
  vGraphicsCore::Commit(0, true);
}
