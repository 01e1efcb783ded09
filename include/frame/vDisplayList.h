#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effects/vSemanticHelper.h"
#include "frame/vPacket.h"
#include "frame/vSortKey.h"
#include "graphics/vConstantsBlock.h"
#include "graphics/vRenderCommand.h"
#include "kernel/vArray.h"
#include "kernel/vHash.h"
#include "passes/vRenderPassDesc.h"

class vCamera;
class vMaterialTable;
class vShaderBindingTable;
struct PersistentRuntimeMaterial;
struct vPushContext;
struct vSemanticContext;

class VRENDER_API vDisplayList {
 public:
  using RecycleBin = vArray<const vMaterial*>;
  static void RecordMaterialDeletion(const vMaterial* material);
  static const RecycleBin& GetRecycleBin();
  static void EmptyRecycleBin();
};
