/*
 * Turns the command line into an Options value, or throws with a message meant for the user. Parse
 * walks the arguments once, letting an option take the argument after it as its value. The output
 * name and the data folder are checked after the walk, so a repeated option is judged by its last
 * value.
 */
#include "demo/Options.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace example {
namespace {

void ParseSize(const std::string& text, Options& options) {
  constexpr uint32_t kMaxSide = 8192;
  char surplus = 0;
  // The result counts the fields read, and the trailing %c detects surplus text: "640x480" gives
  // 2, "640x480p" gives 3 and "640x" gives 1. Five digits at most keep the numbers from
  // overflowing.
  const bool isRead = std::sscanf(text.c_str(), "%5ux%5u%c", &options.width, &options.height, &surplus) == 2;
  // Subtracting 1 from an unsigned 0 wraps to the largest value, so one comparison refuses both 0
  // and sides above 8192.
  if (!isRead || options.width - 1 >= kMaxSide || options.height - 1 >= kMaxSide)
    throw std::runtime_error("the size " + text + " is not WxH with sides from 1 to " + std::to_string(kMaxSide));
}

}  // namespace

// The sizes and names in brackets repeat the initial values in Options, and the default showcase
// is the first entry of the table behind GetShowcases; a change there needs one here.
const char* const Options::kUsage = R"(Usage: scripts/demo [SHOWCASE] [OPTION]...
Renders a showcase to a PNG file. It needs neither a display nor a GPU.

  --model FILE.obj  draw this model in place of the built-in assembly
  --size WxH        the size of the picture (1280x720)
  --out FILE.png    where to write it (frame.png)
  --data DIR        look for pass systems, effects, shaders and materials in DIR first
  --window          also show the frames in a window, until it is closed
  --list            print the showcases; the first is the default
  --help            print this text

Files are looked for in data, which the engine's own come from, then in DIR,
examples/showcases/SHOWCASE and examples/showcases/common, each file on its own. A folder holds:
  layers.json, filters.json, resources.json   the pass system; the demo runs the layer "Main"
  materials/NAME.json       effects/NAME.xml         client-effects/NAME.xml
  constant-buffers/NAME.xml shaders/NAME.glsl        textures/NAME.dds or NAME.png
and any of these files may also lie in the folder itself. The demo asks by name for
  the materials Steel, Paint, Anodized and Floor (the built-in assembly), or Model (--model);
  the client effect Contours (client-effect: all but Floor is drawn with it);
  the filters Parts and Floor, in this order: the assembly is Parts, its floor is Floor.
)";

Options Options::Parse(std::span<char* const> arguments) {
  Options options;
  // The program's own name must not be among the arguments, as the first word without a dash
  // becomes the showcase.
  for (auto next = arguments.begin(); next != arguments.end();) {
    const std::string argument = *next++;
    // Moves the loop's own iterator on, so the value is not read again as an option. It is taken
    // as it stands, even when it begins with a dash.
    const auto value = [&]() -> std::string {
      if (next == arguments.end() || !**next) throw std::runtime_error(argument + " needs a value");
      return *next++;
    };
    if (argument == "--model")
      options.model = value();
    else if (argument == "--size")
      ParseSize(value(), options);
    else if (argument == "--out")
      options.output = value();
    else if (argument == "--data")
      options.dataFolder = value();
    else if (argument == "--window")
      options.window = true;
    else if (argument == "--list")
      options.list = true;
    else if (argument == "--help" || argument == "-h")
      options.help = true;
    else if (!argument.starts_with('-') && options.showcase.empty())
      options.showcase = argument;
    else
      throw std::runtime_error("unexpected argument " + argument + "; see --help");
  }
  const std::filesystem::path output(options.output);
  // The comparison is case-sensitive, so "frame.PNG" is refused. A bare "frame.png" has no parent
  // path and skips the folder check below.
  if (output.extension() != ".png")
    throw std::runtime_error("--out " + options.output + ": the picture is written as PNG, so its name ends in .png");
  // Told before the frame is made, not after.
  if (output.has_parent_path() && !std::filesystem::is_directory(output.parent_path()))
    throw std::runtime_error("--out " + options.output + ": there is no folder " + output.parent_path().string());
  if (!options.dataFolder.empty() && !std::filesystem::is_directory(options.dataFolder))
    throw std::runtime_error(options.dataFolder + " is not a folder");
  return options;
}

}  // namespace example
