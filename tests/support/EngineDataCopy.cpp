/*
 * Points the engine's global data folder at a temporary copy for as long as the object lives.
 */
#include "support/EngineDataCopy.h"

#include <stdexcept>

#include "core/vEngineData.h"
#include "support/Paths.h"

namespace test {

EngineDataCopy::EngineDataCopy() {
  std::filesystem::copy(DataDir(), Path(), std::filesystem::copy_options::recursive);
  if (Failed(vEngineData::SetFolder(Path().c_str())))
    throw std::runtime_error("the copy of the engine's data is no folder");
}

// This body runs before m_folder is destroyed, so the engine lets go of the path first.
EngineDataCopy::~EngineDataCopy() { vEngineData::SetFolder(nullptr); }

void EngineDataCopy::Remove(std::string_view name) const { std::filesystem::remove(Path() / name); }

}  // namespace test
