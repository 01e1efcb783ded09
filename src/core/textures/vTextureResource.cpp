/*
 * Wraps a back-end texture together with its origin, which decides how it is deleted. Creation
 * goes to the sparse manager, the interop device or the graphics core, depending on the
 * description. Clones borrow the texture and hold a reference to their source, which counts them.
 * If the source's texture is replaced while it has copies, the old one waits in m_replaced until
 * the last copy lets go.
 */
#include "core/vTextureResource.h"

#include "graphics/vGraphicsCore.h"
#include "graphics/vSparseTextureManager.h"
#include "kernel/vLog.h"

namespace {

vTextureResource* CreationFailed() {
  ZUN::LogDefault(ZUN::kLogWarning, "vTextureResource creation failed");
  return nullptr;
}

handletd<vTexture> CreateAndFill(vxResourceBatch* batch, const vTexture::ResourceDesc& desc,
                                 const vTexture::TransferDesc& transfer) {
  handletd<vTexture> texture;
  vGraphicsCore::CreateTexture(batch, desc, &texture);
  if (texture && transfer.data) vGraphicsCore::UpdateTexture(batch, texture, transfer);
  return texture;
}

}  // namespace

vTextureResource* vTextureResource::CreateInstance(const vTexture::ResourceDesc& desc) {
  return CreateInstance(desc, vTexture::TransferDesc());
}

vTextureResource* vTextureResource::CreateInstance(const vTexture::ResourceDesc& desc,
                                                   const vTexture::TransferDesc& transfer) {
  handletd<vTexture> texture;
  if (desc.sparse) {
    vSparseTextureManager* manager = vSparseTextureManager::GetInstance();
    if (!manager) return nullptr;
    // The sparse manager is given no transfer data, so transfer goes unused on this path.
    manager->CreateTexture(desc, &texture);
  } else {
    texture = CreateAndFill(nullptr, desc, transfer);
  }
  if (!texture) return CreationFailed();
  return new vTextureResource(texture, desc, desc.sparse ? Origin::SparseManager : Origin::GraphicsCore);
}

vTextureResource* vTextureResource::CreateInstance(const vInteropTexture::Desc& desc) {
  handlep<vInteropTexture> interopTexture;
  // A foreign description makes nothing here: the handle stays null and creation fails below.
  if (!desc.foreign) vInteropDevice::CreateInteropTexture(desc, &interopTexture);
  if (!interopTexture) return CreationFailed();

  const vTexture::ResourceDesc textureDesc{.width = desc.width,
                                           .height = desc.height,
                                           .format = desc.format,
                                           .usage = vTexture::RenderTarget,
                                           .interop = true,
                                           .interopTexture = interopTexture};
  auto* resource =
      new vTextureResource(vInteropDevice::GetRstTexture(interopTexture), textureDesc, Origin::InteropDevice);
  // _Delete needs this handle for a texture of the interop device, and the constructor does not
  // take it.
  resource->m_interopTexture = interopTexture;
  return resource;
}

vTextureResource::vTextureResource(handletd<vTexture> texture, const vTexture::ResourceDesc& desc, Origin origin)
    : m_texture(texture), m_desc(desc), m_origin(origin) {
  _InitFormat(desc.format);
}

vTextureResource::~vTextureResource() {
  _Reset();
  // Goes through SetCopiedFrom so that the source's count drops; releasing the pointer alone would
  // keep its replaced textures waiting.
  SetCopiedFrom(nullptr);
  // Every copy holds this one alive, so none is left to show a replaced texture.
  for (const Owned& owned : m_replaced) _Delete(owned);
}

vTextureResource* vTextureResource::Clone() {
  // Borrowed, so the end of the clone does not delete the texture it shares.
  auto* clone = new vTextureResource(m_texture, m_desc, Origin::Borrowed);
  clone->m_interopTexture = m_interopTexture;
  clone->m_alias = m_alias;
  clone->SetCopiedFrom(this);
  clone->m_fromCache = m_fromCache;
  return clone;
}

void vTextureResource::SetCopiedFrom(const ZUN::vSmartPtr<vTextureResource>& source) {
  if (source == m_copiedFrom) return;
  // The old source may go with the link, so it learns of the change first.
  const ZUN::vSmartPtr<vTextureResource> previous = m_copiedFrom;
  if (source) ++source->m_copyCount;
  m_copiedFrom = source;
  // The local reference keeps the old source alive until this call returns.
  if (previous) previous->_RemoveCopy();
}

// With two clones, a texture replaced in the source is put aside. The first clone to go takes the
// count from 2 to 1 and nothing happens; the second takes it to 0 and the texture is deleted.
void vTextureResource::_RemoveCopy() {
  if (--m_copyCount != 0) return;
  for (const Owned& owned : m_replaced) _Delete(owned);
  m_replaced.clear();
}

void vTextureResource::Generate(const vTexture::ResourceDesc& desc, const vTexture::TransferDesc& transfer,
                                vxResourceBatch* batch) {
  // The old texture is given up before the new one is made, so a failure leaves the resource
  // without a texture, though m_desc still describes the old one.
  _Reset();

  vTexture::ResourceDesc ordinary = desc;
  // The graphics core makes the texture here, even for a sparse description. m_desc keeps the
  // flag, but deletion goes by m_origin.
  ordinary.sparse = false;
  m_texture = CreateAndFill(batch, ordinary, transfer);
  if (!m_texture) {
    ZUN::LogDefault(ZUN::kLogWarning, "vTextureResource Generate failed");
    return;
  }
  m_origin = Origin::GraphicsCore;
  m_desc = desc;
  _InitFormat(desc.format);
}

bool vTextureResource::Update(const vTexture::TransferDesc& transfer, vxResourceBatch* batch) {
  if (!m_texture) return false;
  // Writes into the existing texture, so clones that share it show the change, unlike after
  // Generate.
  vGraphicsCore::UpdateTexture(batch, m_texture, transfer);
  return true;
}

void vTextureResource::_InitFormat(vTextureFormat::Type format) {
  switch (format) {
    case vTextureFormat::BC5_UNORM:
    case vTextureFormat::BC5_SNORM: m_compression = Compression::BC5; break;
    case vTextureFormat::BC6H_FLOAT:
    case vTextureFormat::BC6H_UFLOAT: m_compression = Compression::BC6H; break;
    case vTextureFormat::BC7_UNORM:
    case vTextureFormat::BC7_UNORM_SRGB: m_compression = Compression::BC7; break;
    default: m_compression = Compression::Other; break;
  }
}

void vTextureResource::_Delete(const Owned& owned) {
  switch (owned.origin) {
    case Origin::Borrowed: break;
    case Origin::GraphicsCore: vGraphicsCore::DeleteTexture(nullptr, owned.texture); break;
    case Origin::InteropDevice: vInteropDevice::DeleteInteropTexture(owned.interopTexture); break;
    case Origin::SparseManager:
      // Without a manager there is nothing to call, and the texture is passed over.
      if (vSparseTextureManager* manager = vSparseTextureManager::GetInstance()) manager->DeleteTexture(owned.texture);
      break;
  }
}

void vTextureResource::_Reset() {
  const Owned owned{m_texture, m_interopTexture, m_origin};
  // Copies show the same back-end texture, so it outlives them.
  if (m_copyCount != 0 && owned.origin != Origin::Borrowed) {
    m_replaced.push_back(owned);
  } else {
    _Delete(owned);
  }
  // Borrowed with null handles is the empty state: another _Reset, such as the destructor's after
  // a failed Generate, deletes nothing.
  m_origin = Origin::Borrowed;
  m_texture = {};
  m_interopTexture = {};
  m_alias = nullptr;
}
