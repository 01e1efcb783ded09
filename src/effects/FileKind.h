#pragma once

#include <optional>
#include <string>

#include "effects/vQOVALoader.h"

/// When the file at `path` is of one of the effect family's other kinds than `format` asks for (a constant buffer
/// read as an effect, say), one line that says so, naming the file and its root element. Nothing when it is of that
/// kind, or of none that is known: the reader then tells what is wrong with it.
std::optional<std::string> DescribeOtherKind(const char* path, vQOVALoader::EFormat format);
