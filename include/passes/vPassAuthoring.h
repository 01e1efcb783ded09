#pragma once

// What the source file of a pass type needs: reading, creation, and the contexts of a frame.
// docs/pass-systems.md walks through writing one.

#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "graphics/vGraphicsCore.h"
#include "passes/vPassBase.h"
#include "passes/vPassCreationContext.h"
#include "passes/vPassExecutionScope.h"
#include "passes/vPassFactory.h"
#include "passes/vPassReadContext.h"
#include "passes/vPassSystemRuntime.h"
#include "passes/vPassSystemUtils.h"
