/*
 * Carries out the engine's buffer calls: each resolves its handle under the backend's lock, checks
 * its range where it has one, and then changes contents or storage. Contents are written through
 * mapped memory while the device cannot have seen the buffer, and otherwise by copies and fills
 * recorded through the uploader. A resize or growth puts new storage behind the same handle.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/vGraphicsCore.h"
#include "graphics/vulkan/Backend.h"
#include "kernel/vAllocator.h"
#include "kernel/vPageMapping.h"

namespace gfx {
namespace {

// The pointer belongs to the buffer's record. It holds only under the lock and until the record's
// storage is replaced.
Buffer* FindBuffer(Backend& backend, handletd<vBuffer> handle, const char* call) {
  if (const BufferRecord* record = backend.buffers.FindLive(handle)) return record->storage.get();
  Refuse("%s: %#x is not a live buffer", call, handle.value);
  return nullptr;
}

bool CheckRange(const Buffer& buffer, uint64_t offset, uint64_t size, const char* call) {
  const uint64_t end = offset + size;  // cannot wrap: both come from 32-bit fields
  // The end is exclusive: in a buffer of 100 bytes, 4 bytes at offset 96 pass and 5 are refused.
  if (end <= buffer.GetSize()) return true;
  Refuse("%s: the range ends at byte %llu, past the buffer's %llu", call, static_cast<unsigned long long>(end),
         static_cast<unsigned long long>(buffer.GetSize()));
  return false;
}

// `data` has been copied by the time this returns, on either path, so the caller may free it at
// once. If no staging memory can be had, the buffer keeps its old contents.
void Upload(Backend& backend, Buffer& buffer, const void* data, vk::DeviceSize offset, vk::DeviceSize size) {
  if (size == 0) return;
  // Many small streams fill a new shared buffer before its first draw: they need neither staging nor copies.
  if (std::byte* mapped = buffer.GetMapped(); mapped && buffer.IsUnseenByDevice(backend.uploader)) {
    ZUN::MapPagesForWriting(mapped + offset, size);
    std::memcpy(mapped + offset, data, size);
    return;
  }
  const Uploader::Staging staging = backend.uploader.Stage(size);
  if (!staging.data) return;
  std::memcpy(staging.data, data, size);
  if (const vk::CommandBuffer commands = backend.uploader.TouchRange(*buffer.GetUploadStamp(), offset, size)) {
    commands.copyBuffer(staging.buffer, buffer.Get(), vk::BufferCopy(staging.offset, offset, size));
  }
}

void Fill(Backend& backend, Buffer& buffer, uint32_t word) {
  if (const vk::CommandBuffer commands = backend.uploader.Touch({buffer.GetUploadStamp()})) {
    // Vulkan rounds a whole-size fill down to full words. The padded size is a multiple of 16, so
    // no tail of the buffer is missed.
    commands.fillBuffer(buffer.Get(), 0, VK_WHOLE_SIZE, word);
  }
}

/// The device fills whole words; what is left of a range goes as an upload.
void Zero(Backend& backend, Buffer& buffer, vk::DeviceSize offset, vk::DeviceSize size) {
  if (std::byte* mapped = buffer.GetMapped(); mapped && buffer.IsUnseenByDevice(backend.uploader)) {
    ZUN::ZeroPages(mapped + offset, size);
    backend.memory.MapSoon(mapped + offset, size);
    return;
  }
  constexpr vk::DeviceSize kWord = sizeof(uint32_t);
  const vk::DeviceSize stop = offset + size;
  // For offset 6 and size 11, `stop` is 17: the device fills bytes 8 to 15, and bytes 6, 7 and 16
  // go as uploads. For offset 5 and size 2 no whole word lies inside, so `first` and `end` both
  // become 7, the fill is skipped, and one upload covers the range.
  const vk::DeviceSize first = std::min((offset + kWord - 1) / kWord * kWord, stop);
  const vk::DeviceSize end = std::max(first, stop / kWord * kWord);
  if (end > first) {
    if (const vk::CommandBuffer commands = backend.uploader.TouchRange(*buffer.GetUploadStamp(), first, end - first)) {
      commands.fillBuffer(buffer.Get(), first, end - first, 0);
    }
  }
  // One word of zeros is enough, since neither rest is ever longer than three bytes.
  constexpr std::array<std::byte, kWord> kZeros{};
  Upload(backend, buffer, kZeros.data(), offset, first - offset);
  Upload(backend, buffer, kZeros.data(), end, stop - end);
}

void Copy(Backend& backend, Buffer& source, Buffer& destination, const vk::BufferCopy& region) {
  // The source is touched as well as the destination. The copy runs later on the device, and a
  // direct host write to the source before then would change what it reads.
  if (const vk::CommandBuffer commands =
          backend.uploader.Touch({source.GetUploadStamp(), destination.GetUploadStamp()})) {
    commands.copyBuffer(source.Get(), destination.Get(), region);
  }
}

/// What `data` does not cover is zero.
std::unique_ptr<Buffer> CreateFilled(Backend& backend, uint32_t size, const void* data, uint32_t dataSize) {
  auto buffer = Buffer::Create(backend, size, MemoryUsage::Device);
  if (!buffer) return nullptr;
  // Data longer than the buffer is cut, and null data counts as none. With a size of 100 and 40
  // bytes of data, bytes 40 to 99 become zero.
  dataSize = data ? std::min(dataSize, size) : 0;

  // The device has never seen this buffer, so the host may write it directly where it can reach it.
  if (std::byte* mapped = buffer->GetMapped()) {
    ZUN::MapPagesForWriting(mapped, dataSize);
    if (dataSize != 0) std::memcpy(mapped, data, dataSize);
    ZUN::ZeroPages(mapped + dataSize, size - dataSize);
  } else {
    // The fill covers the whole buffer, so it has to come before the upload or it would erase the
    // data. If the data covers everything, it is left out.
    if (dataSize < size) Fill(backend, *buffer, 0);
    Upload(backend, *buffer, data, 0, dataSize);
  }
  return buffer;
}


void Move(Backend& backend, const vBuffer::Move& move) {
  constexpr const char* kCall = "MoveBuffers";
  Buffer* source = FindBuffer(backend, move.source, kCall);
  // The destination is looked up only after the source was found, so a move with two dead handles
  // logs one refusal.
  Buffer* destination = source ? FindBuffer(backend, move.destination, kCall) : nullptr;
  if (!destination || move.size == 0 || !CheckRange(*source, move.sourceOffset, move.size, kCall) ||
      !CheckRange(*destination, move.destinationOffset, move.size, kCall)) {
    return;
  }

  // Vulkan forbids a copy whose regions overlap in one buffer. Moving 100 bytes from 0 to 40
  // overlaps, as the distance of 40 is less than the size, and goes through a temporary buffer;
  // from 0 to 100 it is copied directly. If the temporary buffer cannot be made, the move is
  // dropped.
  const auto [low, high] = std::minmax(move.sourceOffset, move.destinationOffset);
  if (source != destination || high - low >= move.size) {
    Copy(backend, *source, *destination, {move.sourceOffset, move.destinationOffset, move.size});
  } else if (auto detour = Buffer::Create(backend, move.size, MemoryUsage::Device)) {
    Copy(backend, *source, *detour, {move.sourceOffset, 0, move.size});
    Copy(backend, *detour, *destination, {0, move.destinationOffset, move.size});
    // Both copies are only recorded at this point, so the temporary buffer has to live until the
    // device has run them.
    backend.Retire(std::move(detour));
  }
}

}  // namespace
}  // namespace gfx

using namespace gfx;

void vGraphicsCore::CreateBuffer(vxResourceBatch*, const vBuffer::Desc& desc, handletd<vBuffer>* out, EMemoryType) {
  CreateObject(out, [&](Backend& backend) -> handletd<vBuffer> {
    // A structured buffer may be empty, which works because `Buffer::Create` pads a size of 0.
    if (desc.size == 0 && desc.type != vBuffer::Type::Structured) {
      Refuse("CreateBuffer: the size is 0");
      return {};
    }
    auto storage = CreateFilled(backend, desc.size, desc.initialData, desc.initialDataSize);
    if (!storage) return {};
    // The record is added only once there is storage, which keeps `BufferRecord::storage` from
    // being null.
    return backend.buffers.Add({std::move(storage), desc.elementFormat});
  });
}

void vGraphicsCore::UpdateBuffer(vxResourceBatch*, handletd<vBuffer> handle, const void* data, uint32_t offset,
                                 uint32_t size, EMemoryType memory) {
  if (const LockedBackend backend; backend && data && size != 0) {
    Buffer* buffer = FindBuffer(*backend, handle, "UpdateBuffer");
    if (buffer && CheckRange(*buffer, offset, size, "UpdateBuffer")) Upload(*backend, *buffer, data, offset, size);
  }
  // The call owns disposable data, so it is freed even when the update was refused or there is no
  // backend.
  if (memory == EMemoryType::Disposable) ZUN::DefaultAllocator()->Free(const_cast<void*>(data));
}

void vGraphicsCore::ZeroBuffer(vxResourceBatch*, handletd<vBuffer> handle, uint32_t offset, uint32_t size) {
  const LockedBackend backend;
  Buffer* buffer = backend ? FindBuffer(*backend, handle, "ZeroBuffer") : nullptr;
  if (buffer && size != 0 && CheckRange(*buffer, offset, size, "ZeroBuffer")) Zero(*backend, *buffer, offset, size);
}

// The old contents are not carried over, unlike in `GrowBuffer`. `size` is also the length of
// `data`, which must hold that many bytes; null data gives zeros.
void vGraphicsCore::ResizeBuffer(vxResourceBatch*, handletd<vBuffer> handle, const void* data, uint32_t size,
                                 EMemoryType) {
  const LockedBackend backend;
  if (!backend || !FindBuffer(*backend, handle, "ResizeBuffer")) return;
  if (auto storage = CreateFilled(*backend, size, data, size)) {
    // The handle was found above under the same lock, so `Find` cannot fail here. Work already
    // recorded may still use the old storage, which is why it is retired. If the new storage could
    // not be made, the old one stays in place.
    backend->Retire(std::exchange(backend->buffers.Find(handle)->storage, std::move(storage)));
  }
}

// Never shrinks: a size that already fits returns true and changes nothing. Growth keeps the
// contents but leaves the added bytes undefined. On false the buffer is as it was.
bool vGraphicsCore::GrowBuffer(vxResourceBatch*, handletd<vBuffer> handle, uint32_t size) {
  const LockedBackend backend;
  Buffer* const buffer = backend ? FindBuffer(*backend, handle, "GrowBuffer") : nullptr;
  if (!buffer) return false;
  if (size <= buffer->GetSize()) return true;

  auto storage = Buffer::Create(*backend, size, MemoryUsage::Device);
  if (!storage) return false;
  std::unique_ptr<Buffer>& current = backend->buffers.Find(handle)->storage;
  if (buffer->GetMapped() && storage->GetMapped() && buffer->IsUnseenByDevice(backend->uploader)) {
    // Nothing of the device's can name the old storage, so its memory can serve at once, and its pages go back
    // behind the copy: the two are never both in memory whole. The pages past the copy are left to the writes that
    // come as the buffer fills, so that those never written take no memory.
    constexpr vk::DeviceSize kStep = 4 * kMiB;
    // A buffer of 10 MiB goes in steps of 4, 4 and 2 MiB. Each step gives up the old pages it has
    // copied, so from the first step on there is no way back to the old storage.
    for (vk::DeviceSize done = 0; done < buffer->GetSize(); done += kStep) {
      const vk::DeviceSize step = std::min(kStep, buffer->GetSize() - done);
      ZUN::MapPagesForWriting(storage->GetMapped() + done, step);
      std::memcpy(storage->GetMapped() + done, buffer->GetMapped() + done, step);
      ZUN::ReleaseSharedPages(buffer->GetMapped() + done, step);
    }
    // This destroys the old storage at once, and `buffer` dangles from here on.
    current = std::move(storage);
    return true;
  }
  // Ahead of the draws of this frame, which all bind the new storage, and behind those of the frames before, which
  // read the old one until it is deleted.
  Copy(*backend, *buffer, *storage, {0, 0, buffer->GetSize()});
  // The copy above still reads the old storage, so it is retired instead of destroyed.
  backend->Retire(std::exchange(current, std::move(storage)));
  return true;
}

void vGraphicsCore::ClearBuffer(vxResourceBatch*, handletd<vBuffer> handle, vBuffer::ClearDesc::Type,
                                const void* value) {
  const LockedBackend backend;
  Buffer* buffer = backend ? FindBuffer(*backend, handle, "ClearBuffer") : nullptr;
  if (!buffer) return;
  uint32_t word = 0;
  // Only the first four bytes of `value` count, and they are repeated over the whole buffer: a
  // float of 1.0 sets every word to 0x3F800000. Null clears to zero.
  if (value) std::memcpy(&word, value, sizeof word);
  Fill(*backend, *buffer, word);
}

void vGraphicsCore::MoveBuffers(vxResourceBatch*, std::span<const vBuffer::Move> moves) {
  const LockedBackend backend;
  if (!backend) return;
  // Moves go in the order given, and a refused one does not stop those after it.
  for (const vBuffer::Move& move : moves) Move(*backend, move);
}

void vGraphicsCore::TranslateBufferHandles(vxResourceBatch* batch, const handletd<vBuffer>* buffers,
                                           const uint32_t* offsets, uint32_t count, handletd<vBuffer> destination) {
  const LockedBackend backend;
  if (!backend || !buffers || !offsets) return;
  // An unknown handle leaves its address at 0, without the offset added. These addresses belong to
  // the present storage, so they must be translated again after a resize or growth replaces it.
  std::vector<vk::DeviceAddress> addresses(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (const BufferRecord* record = backend->buffers.Find(buffers[i]))
      addresses[i] = record->storage->GetAddress() + offsets[i];
  }
  // Each address takes 8 bytes, so three handles fill the first 24 bytes of the destination.
  // `UpdateBuffer` makes a `LockedBackend` of its own while the one above is held, so the lock has
  // to allow nesting.
  UpdateBuffer(batch, destination, addresses.data(), 0, count * sizeof(vk::DeviceAddress));
}

void vGraphicsCore::DeleteBuffer(vxResourceBatch*, handletd<vBuffer> buffer) {
  DeleteObject(&Backend::buffers, buffer);
}
