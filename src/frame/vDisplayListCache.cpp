#include <array>
#include <memory>
#include <vector>

#include "frame/vDisplayList.h"
#include "kernel/vImmortal.h"

namespace {

/// The lists of one device index.
struct Slot {
  std::vector<std::unique_ptr<vDisplayList>> active;  // in the order in which the last frame asked for them
  std::vector<std::unique_ptr<vDisplayList>> free;
  size_t used = 0;  // of the active ones, in this frame
};

std::array<Slot, kMaxDevices>& Slots() {
  static ZUN::vImmortal<std::array<Slot, kMaxDevices>> s_slots;
  return *s_slots;
}

template <class T>
T TakeLast(std::vector<T>& values) {
  T last = std::move(values.back());
  values.pop_back();
  return last;
}

}  // namespace

vDisplayList* vGraphicsCore::GetDisplayListCache(uint32_t deviceIndex, const vRenderPassDesc& pass,
                                                 vMaterialTable& materials) {
  if (deviceIndex >= kMaxDevices) return nullptr;

  Slot& slot = Slots()[deviceIndex];
  if (slot.used == slot.active.size())
    slot.active.push_back(slot.free.empty() ? std::make_unique<vDisplayList>() : TakeLast(slot.free));

  vDisplayList& list = *slot.active[slot.used++];
  if (!list.IsPassKeySame(deviceIndex, pass)) list.ClearPersistentCache(&pass);
  list.SetPassDesc(deviceIndex, pass, materials);
  return &list;
}

void vGraphicsCore::ReleaseDisplayLists() {
  // Tables that no list used in this frame must hear of the deletions too.
  vDisplayList::ApplyRecycleBin();

  for (Slot& slot : Slots()) {
    while (slot.active.size() > slot.used) {
      slot.free.push_back(TakeLast(slot.active));
      slot.free.back()->ClearPersistentCache(nullptr);
    }
    for (const auto& list : slot.active) list->ClearFrameCache(vDisplayList::GetRecycleBin());
    slot.used = 0;
  }
}

void vGraphicsCore::ClearDisplayLists() {
  for (Slot& slot : Slots()) slot = {};
}
