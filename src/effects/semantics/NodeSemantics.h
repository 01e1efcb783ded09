#pragma once

#include "effects/semantics/Evaluator.h"
#include "effects/vSemanticManager.h"

/// The values that depend on the node being drawn. They are evaluated for every draw.
namespace semantics {

inline constexpr uint32_t kFullNodeSize = 256;

ZUN::vMatrix44f World(const vSemanticContext& context);
/// In stereo, moved from the head's screen space into that of the eye.
ZUN::vMatrix44f WorldMatrix2D(const vSemanticContext& context);
ZUN::vMatrix44f WorldViewMatrix(const vSemanticContext& context, const vCamera& camera);
ZUN::vMatrix44f WorldInverseTransposeMatrix(const vSemanticContext& context);
ZUN::vMatrix44f WorldViewInverseTransposeMatrix(const vSemanticContext& context, const vCamera& camera);

/// Whether the evaluator is one of the node semantics above or "FullNode", which write their whole value, or every
/// part of it that the program reads, whenever the context has a camera.
bool IsNodeEvaluator(vSemanticManager::Function evaluator);

/// The evaluator of "FullNode", compiled for the widest vector instructions that this processor has.
vSemanticManager::Function ChooseFullNodeEvaluator();

}  // namespace semantics
