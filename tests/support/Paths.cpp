/*
 * Gives the source, data and build folders, from paths that the build defines as macros.
 */
#include "support/Paths.h"

namespace test {

std::filesystem::path SourceDir() { return VRENDER_SOURCE_DIR; }
std::filesystem::path DataDir() { return SourceDir() / "data"; }
std::filesystem::path BinaryDir() { return VRENDER_BINARY_DIR; }

}  // namespace test
