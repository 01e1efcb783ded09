#pragma once

#include <functional>

namespace gfx {

/// glslang's state for the process: its tables of built-in names, which the first compilation builds, and the lock
/// that guards them. glslang is not safe from exceptions: where memory runs out inside it, its lock stays held and its
/// tables may stay half built, so that the next compilation would wait forever, or compile against half the built-in
/// names. This puts it back as it was before its first compilation instead.
/// Any thread; compilations run side by side.
namespace GlslangProcess {

/// Runs `compile`, which calls glslang. Where memory runs out inside it, glslang's lock, if this thread holds it, is
/// released and its state dropped, to be built again by the next compilation, and the std::bad_alloc goes on to the
/// caller. A compilation that ran while another ran out of memory may have seen that state half built: it fails as
/// if memory had run out in it too.
void Run(const std::function<void()>& compile);

}  // namespace GlslangProcess

}  // namespace gfx
