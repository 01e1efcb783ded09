/*
 * Keeps output windows that several users share by key. Acquire counts the users of a key and
 * hands out a handle to an empty record, Create opens the window and its frame buffer in that
 * record, and the last Release closes and removes both. The other methods take the handle and put
 * up with a record whose window is not open.
 */
#include "passes/vRenderWindow.h"

#include <memory>
#include <unordered_map>
#include <utility>

#include "graphics/vDeviceManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "host/ZEKEnvironment.h"
#include "host/vWindow.h"
#include "kernel/vFormat.h"
#include "kernel/vImmortal.h"
#include "passes/resources/vHandlePool.h"

namespace {

struct Record {
  /// The frame buffer first: it must not outlive its window.
  void Close() {
    // The exchange empties the handle, so closing again, as when Release follows a close by the
    // user, does not pass the old frame buffer a second time.
    vGraphicsCore::DeleteFrameBuffer(nullptr, std::exchange(frameBuffer, {}));
    window.reset();
    isShown = false;
  }

  std::unique_ptr<vWindow> window;  // null until it is created, and once it is closed
  handletd<vFrameBuffer> frameBuffer;
  bool isShown = false;
};

struct Key {
  vRenderWindow::Handle window;
  uint32_t references = 0;
};

// Windows that are still open at exit are left to the system.
ZUN::vImmortal<vHandlePool<vRenderWindow, Record>> s_records;
ZUN::vImmortal<std::unordered_map<uint32_t, Key>> s_keys;

handletd<vFrameBuffer> CreateFrameBuffer(vWindow& window) {
  vFrameBuffer::Desc desc{.window = &window,
                          .colorFormat = EColorFormat::RGBA8,
                          .depthFormat = vTextureFormat::D24_UNORM_S8_UINT,
                          .sampleCount = 1};
  int32_t deviceIndex = 0;
  if (const vDeviceManager* devices = vDeviceManager::GetInstance())
    (void)devices->GetKomRasterizerWindowDevice(&window, desc.device, deviceIndex);
  handletd<vFrameBuffer> frameBuffer;
  vGraphicsCore::CreateFrameBuffer(nullptr, desc, &frameBuffer);
  return frameBuffer;
}

}  // namespace

bool vRenderWindow::Acquire(uint32_t key, Handle& window) {
  Key& entry = (*s_keys)[key];
  // The count before the increment is 0 only for a new key, so just the first user gets true.
  const bool isNew = entry.references++ == 0;
  if (isNew) entry.window = s_records->Add(std::make_unique<Record>());
  window = entry.window;
  return isNew;
}

void vRenderWindow::Create(Handle window, uint32_t width, uint32_t height, const char* title) {
  Record* record = s_records->Find(window);
  // An open window is left as it is, whereas one that was closed can be created again under the
  // same handle.
  if (!record || record->window) return;
  record->window = vWindow::Create({width, height}, title, ZUN::Format("vRenderWindow%d", window.value));
  if (!record->window) return;

  record->window->FitToScreen();
  if (const auto icon = ZEKGetFilePathFromOfficialVariable("NORVELTRANIX.ICO", "ZEKGraphicPath"))
    record->window->LoadIcon(*icon);
  record->frameBuffer = CreateFrameBuffer(*record->window);
  // A window is not kept without a frame buffer, so after Create the record has both or neither.
  if (!record->frameBuffer) record->Close();
}

void vRenderWindow::Release(uint32_t key) {
  const auto found = s_keys->find(key);
  // An unknown key returns before anything is counted down. After two calls of Acquire, the first
  // Release stops here and the second goes on.
  if (found == s_keys->end() || --found->second.references != 0) return;
  // The record is sure to exist, since only this method removes it, together with its key. The key
  // is erased last because its handle is still needed.
  s_records->Find(found->second.window)->Close();
  s_records->Remove(found->second.window);
  s_keys->erase(found);
}

// A close request is acted on here and wins over `show`, so the window stays until the next call.
// Otherwise the window is told only about a change.
void vRenderWindow::Show(Handle window, bool show) {
  Record* record = s_records->Find(window);
  if (!record || !record->window) return;
  // The host's own event loop tells the window that the user closed it.
  if (record->window->IsCloseRequested())
    record->Close();
  else if (std::exchange(record->isShown, show) != show)
    record->window->Show(show);
}

bool vRenderWindow::IsShown(Handle window) {
  const Record* record = s_records->Find(window);
  return record && record->isShown;
}

handletd<vFrameBuffer> vRenderWindow::GetFrameBuffer(Handle window) {
  const Record* record = s_records->Find(window);
  return record ? record->frameBuffer : handletd<vFrameBuffer>();
}

void vRenderWindow::GetClientSize(Handle window, ZUN::vTVec2<int>& size) {
  const Record* record = s_records->Find(window);
  const vWindow::Size client = record && record->window ? record->window->GetClientSize() : vWindow::Size();
  size = {static_cast<int>(client.width), static_cast<int>(client.height)};
}

void vRenderWindow::Present(Handle window, const ZUN::vUInt128& key) {
  // A shown record has an open window: Show sets the flag only when there is one, and Close clears
  // it.
  if (!IsShown(window)) return;
  vxRenderBatch* batch =
      vGraphicsCore::GetRenderBatch(vGraphicsCore::GetRenderingAPI(), 0, vRasterizerManager::s_SLIVR);
  vGraphicsCore::Present(batch, key, {GetFrameBuffer(window)});
}
