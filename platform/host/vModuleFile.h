#pragma once

#include <filesystem>

/// The file of the module that holds the engine's code: its shared library, or a program that links its objects.
/// Canonical; empty when neither can be told. Any thread.
std::filesystem::path FindEngineModule();
