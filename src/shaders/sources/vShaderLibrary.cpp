#include "shaders/sources/vShaderLibrary.h"

#include "shaders/sources/vShaderLibraryBundle.h"
#include "shaders/sources/vShaderLibraryDisk.h"

std::unique_ptr<vShaderLibrary> vShaderLibrary::Create(Type type, const vShaderAccessConfig& access) {
  switch (type) {
    case Type::Bundle: return std::make_unique<vShaderLibraryBundle>(access);
    case Type::Disk: return std::make_unique<vShaderLibraryDisk>();
    default: return nullptr;
  }
}
