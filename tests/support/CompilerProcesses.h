/*
 * Scans /proc for direct children of the calling process that bear the compiler's name, and
 * returns their process ids. It keeps no state, so the answer holds for the moment of the call.
 */
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace test {

/// The engine's compiler processes that this process started and that have not ended.
inline std::vector<pid_t> FindCompilers() {
  constexpr std::string_view kCompilerName = "vrender-compile";  // as the kernel shortens it
  std::vector<pid_t> compilers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may end between the listing and the read, and entries that are no process have no
    // such file; both are skipped.
    if (!std::getline(stat, line)) continue;
    // The name may itself hold spaces or parentheses, so it ends at the last closing one.
    const size_t nameStart = line.find('('), nameEnd = line.rfind(')');
    if (nameStart == std::string::npos || nameEnd == std::string::npos) continue;
    if (line.substr(nameStart + 1, nameEnd - nameStart - 1) != kCompilerName) continue;
    char state = 0;
    pid_t parent = 0;
    if (std::sscanf(line.c_str() + nameEnd + 1, " %c %d", &state, &parent) != 2) continue;
    // A zombie has ended and merely waits to be reaped.
    if (parent == getpid() && state != 'Z') compilers.push_back(std::stoi(entry.path().filename()));
  }
  return compilers;
}

}  // namespace test
