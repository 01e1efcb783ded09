#pragma once

#include <filesystem>

namespace test {

/// The root of the checkout.
std::filesystem::path SourceDir();
/// The shipped data: schemas, configurations, effects, shaders and materials.
std::filesystem::path DataDir();
/// The build folder that this program was built in.
std::filesystem::path BinaryDir();

}  // namespace test
