#pragma once

namespace semantics {

/// The rasterizer semantics whose updaters write a pass-through context's views. Outside pass-through rendering they
/// give no updater, and a buffer's own semantics fill it.
void RegisterPassThroughSemantics();

}  // namespace semantics
