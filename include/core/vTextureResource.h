#pragma once

#include <cstdint>
#include <vector>

#include "core/vResource.h"
#include "graphics/vInteropDevice.h"
#include "graphics/vTexture.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vSmartPtr.h"

/// One GPU texture as a resource: an ordinary one, a sparse one, or an image shared with the host. The host's loaders
/// for the types "Texture" and "TexturePOT" return these.
///
/// The factories return an unreferenced object: hold it in a ZUN::vSmartPtr. Engine thread only.
class VRENDER_API vTextureResource : public vResource {
 public:
  /// A texture, or a view of one, without contents. Null on failure.
  static vTextureResource* CreateInstance(const vTexture::ResourceDesc& desc);
  /// Uploads the transfer's data, if it has any, unless the texture is sparse. Null on failure, which is logged except
  /// when the device has no sparse textures.
  static vTextureResource* CreateInstance(const vTexture::ResourceDesc& desc, const vTexture::TransferDesc& transfer);
  /// A texture over a new interop texture. Null on failure.
  static vTextureResource* CreateInstance(const vInteropTexture::Desc& desc);

  ~vTextureResource() override;

  /// A second, unnamed resource over the same back-end texture. It keeps this one alive.
  vTextureResource* Clone();

  /// Replaces the texture by a new ordinary one, whatever the sparse flag says, and drops the alias. After a failure
  /// there is no texture. A null batch acts at once. Clones made before keep showing the replaced texture, which is
  /// deleted when the last resource that was cloned from this one goes.
  void Generate(const vTexture::ResourceDesc& desc, const vTexture::TransferDesc& transfer, vxResourceBatch* batch);
  /// False if there is no texture.
  bool Update(const vTexture::TransferDesc& transfer, vxResourceBatch* batch);

  virtual handletd<vTexture> GetTexHandle() const { return m_texture; }
  /// Null for all but interop textures.
  virtual handlep<vInteropTexture> GetInteropHandle() const { return m_interopTexture; }
  virtual const vTexture::ResourceDesc& GetDesc() const { return m_desc; }

  /// Another view of the same image. Materials keep the twin in the other colour space here.
  vTextureResource* GetAlias() const { return m_alias.Get(); }
  void SetAlias(vTextureResource* alias) { m_alias = alias; }

  /// The texture that this one was cloned from and keeps alive.
  ZUN::vSmartPtr<vTextureResource> GetCopiedFrom() const { return m_copiedFrom; }
  /// While the link is set, the source also keeps the textures it replaced, which this one may still show.
  void SetCopiedFrom(const ZUN::vSmartPtr<vTextureResource>& source);

  /// These block compressions need shader options of their own.
  bool IsBC5() const { return m_compression == Compression::BC5; }
  bool IsBC6H() const { return m_compression == Compression::BC6H; }
  bool IsBC7() const { return m_compression == Compression::BC7; }

  /// A marker for the host; the engine does not read it.
  bool IsFromCache() const { return m_fromCache; }
  void SetFromCache(bool fromCache) { m_fromCache = fromCache; }

 private:
  enum class Compression : uint8_t { BC7, BC6H, BC5, Other };
  /// Who made the back-end texture, and so who deletes it.
  enum class Origin : uint8_t { Borrowed, GraphicsCore, SparseManager, InteropDevice };

  /// A back-end texture and whom to ask to delete it.
  struct Owned {
    handletd<vTexture> texture;
    handlep<vInteropTexture> interopTexture;
    Origin origin;
  };

  vTextureResource(handletd<vTexture> texture, const vTexture::ResourceDesc& desc, Origin origin);

  void _InitFormat(vTextureFormat::Type format);
  void _Reset();
  void _RemoveCopy();
  static void _Delete(const Owned& owned);

  handletd<vTexture> m_texture{};
  handlep<vInteropTexture> m_interopTexture{};
  vTexture::ResourceDesc m_desc;
  ZUN::vSmartPtr<vTextureResource> m_alias;
  ZUN::vSmartPtr<vTextureResource> m_copiedFrom;
  Origin m_origin;
  uint32_t m_copyCount = 0;       // resources whose copied-from link is this one
  std::vector<Owned> m_replaced;  // textures replaced while copies existed, which they may still show
  Compression m_compression = Compression::Other;
  bool m_fromCache = false;
};
