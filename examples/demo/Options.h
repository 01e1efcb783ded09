#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace example {

/// The demo's command line.
struct Options {
  static const char* const kUsage;

  /// Throws for an argument that makes no sense.
  static Options Parse(std::span<char* const> arguments);

  std::string showcase;  ///< empty for the default
  std::string model;
  std::string output = "frame.png";
  std::string dataFolder;
  uint32_t width = 1280;
  uint32_t height = 720;
  bool window = false;
  bool list = false;
  bool help = false;
};

}  // namespace example
