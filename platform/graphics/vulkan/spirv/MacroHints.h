#pragma once

#include <string>
#include <string_view>

#include "graphics/vShaderConcatenation.h"

namespace gfx {

/// What a client stage's compile error owes to the macros of its pass, which the client wrote in its effect's file
/// and not where the compiler points: "; the line uses the macro M, which FILE:LINE sets to CONTENT" where the line
/// that `message` names first uses one, and "; one that is near: the macro M, at FILE:LINE" (or "names are
/// case-sensitive" in its place) where the message is of an undeclared name that a macro's nearly is. "" where
/// neither is so. `text` is the stage's joined text, of which `stage` holds the sections and the macros.
std::string DescribeMacrosAt(std::string_view message, std::string_view text, const vShaderConcatenation& stage);

}  // namespace gfx
