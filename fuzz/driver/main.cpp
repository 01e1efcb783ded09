// The entry points of libFuzzer, which brings `main` and leaves the arguments that begin with "--" to us:
//
//   fuzzer --list                          names the targets
//   fuzzer --target=NAME --seed=DIRECTORY  writes the target's seeds there
//   fuzzer --target=NAME [libFuzzer's own arguments]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "Harness.h"
#include "Target.h"
#include "driver/TextMutator.h"
#include "shaders/vShaderBuilder.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

/// One mutation in so many of a text is libFuzzer's own, of bytes.
constexpr unsigned kByteMutationOdds = 8;
constexpr unsigned kInputsPerReload = 2000;

const fuzz::Target* s_target = nullptr;
std::optional<fuzz::TextMutator> s_mutator;
// libFuzzer leaves through exit(), when the engine's own statics may be gone already. So the engine is never stopped.
fuzz::Harness* s_harness = nullptr;

std::optional<std::string_view> FindArgument(std::span<char*> arguments, std::string_view prefix) {
  for (const std::string_view argument : arguments) {
    if (argument.starts_with(prefix)) return argument.substr(prefix.size());
  }
  return std::nullopt;
}

void WriteSeeds(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  int number = 0;
  for (const fuzz::Input& input : fuzz::ReadInputs(*s_target)) {
    std::ofstream(directory / ("seed-" + std::to_string(number++)), std::ios::binary) << input.bytes;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::span arguments(*argv, *argc);
  const bool lists = FindArgument(arguments, "--list").has_value();
  for (const fuzz::Target* target : fuzz::GetTargets()) {
    if (lists) std::puts(target->name);
    if (FindArgument(arguments, "--target=") == target->name) s_target = target;
  }
  if (lists) std::exit(EXIT_SUCCESS);
  if (!s_target) {
    std::fputs("fuzzer: give --target=NAME with one of the names of --list\n", stderr);
    std::exit(EXIT_FAILURE);
  }
  if (const auto directory = FindArgument(arguments, "--seed=")) {
    WriteSeeds(*directory);
    std::exit(EXIT_SUCCESS);
  }

  if (s_target->syntax != fuzz::Target::Syntax::Binary) s_mutator.emplace(*s_target);
  s_harness = std::make_unique<fuzz::Harness>().release();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Run(*s_target, *s_harness, {reinterpret_cast<const char*>(data), size});
  // Each new set of shader options leaves a program in the cache.
  if (static unsigned s_count = 0; ++s_count % kInputsPerReload == 0) vShaderBuilder::Instance()->ReloadEffect(nullptr);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::string text(data, data + size);
  if (!s_mutator || seed % kByteMutationOdds == 0 || !s_mutator->Mutate(text, seed) || text.size() > maxSize) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  return text.copy(reinterpret_cast<char*>(data), maxSize);
}
