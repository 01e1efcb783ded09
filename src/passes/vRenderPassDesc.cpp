/*
 * Defines kNull, a shared render pass description left at its defaults.
 */
#include "passes/vRenderPassDesc.h"

const vRenderPassDesc vRenderPassDesc::kNull;
