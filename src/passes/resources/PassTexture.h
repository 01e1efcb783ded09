#pragma once

#include <string>

#include "core/vTextureResource.h"
#include "graphics/vGraphicsCore.h"
#include "passes/vPassRuntimeResource.h"

/// Base of the runtime resources that hold a texture, and an image of it where their "Access" asks for one.
class PassTexture : public vPassRuntimeResource {
 public:
  ~PassTexture() override { _DropTexture(); }

  vTextureResource* GetTexture() const final { return m_texture.Get(); }
  handletd<vImage> GetImage() const final { return m_image; }

 protected:
  using vPassRuntimeResource::vPassRuntimeResource;

  /// `texture` may be null.
  void _TakeTexture(vTextureResource* texture, vImage::Desc::Access access) {
    m_texture = texture;
    if (texture && access != vImage::Desc::Access::Disabled)
      vGraphicsCore::CreateImage(nullptr, {.texture = texture->GetTexHandle(), .access = access}, &m_image);
  }

  /// What the back-end's messages call the texture: the resource.
  void _NameTexture(const std::string& resourceName) const {
    if (m_texture) vGraphicsCore::NameTexture(m_texture->GetTexHandle(), ("resource \"" + resourceName + '"').c_str());
  }

  void _DropTexture() {
    if (m_image) vGraphicsCore::DeleteImage(nullptr, std::exchange(m_image, {}));
    m_texture = nullptr;
  }

  static ZUN::vTVec2<int> _SizeOf(const vTextureResource& texture) {
    return {static_cast<int>(texture.GetDesc().width), static_cast<int>(texture.GetDesc().height)};
  }

 private:
  ZUN::vSmartPtr<vTextureResource> m_texture;
  handletd<vImage> m_image;
};
