#include "effects/FileKind.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "kernel/vFormat.h"

namespace {

using EFormat = vQOVALoader::EFormat;

struct Kind {
  std::string_view root;
  const char* description;
};

constexpr Kind kEffect{"EFFECT", "an effect"};
constexpr Kind kClientEffect{"PQOVA", "a client effect"};
constexpr Kind kSceneEffect{"SCENE_EFFECT", "a scene effect"};
constexpr Kind kDeclarations{"SAMPLER_DECLARATIONS", "resource declarations"};
constexpr Kind kConstantBuffer{"CONSTANT_BUFFER", "a constant buffer"};
constexpr Kind kKinds[] = {kEffect, kClientEffect, kSceneEffect, kDeclarations, kConstantBuffer};

constexpr const Kind& KindOf(EFormat format) {
  switch (format) {
    case EFormat::Effect: return kEffect;
    case EFormat::PQOVA_0:
    case EFormat::PQOVA_1: return kClientEffect;
    case EFormat::SceneEffect: return kSceneEffect;
    case EFormat::ResourceDeclarations: return kDeclarations;
  }
  return kEffect;
}

/// Enough for any prologue and comment that a file of ours starts with.
constexpr std::streamsize kPeekSize = 4096;

/// The name of the first element, without its prefix; empty when the start of the file does not show one, or when
/// it is no regular file (opening a pipe would wait for a writer).
std::string PeekRootElement(const char* path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream file(path, std::ios::binary);
  std::string head(kPeekSize, '\0');
  file.read(head.data(), kPeekSize);
  head.resize(static_cast<size_t>(file.gcount()));

  std::string_view text = head;
  while (true) {
    const size_t open = text.find('<');
    if (open == std::string_view::npos || open + 1 >= text.size()) return {};
    text.remove_prefix(open + 1);
    if (text.starts_with("!--")) {
      const size_t end = text.find("-->");
      if (end == std::string_view::npos) return {};
      text.remove_prefix(end + 3);
    } else if (text.front() != '?' && text.front() != '!') {
      break;
    }
  }
  std::string_view name = text.substr(0, text.find_first_of(" \t\r\n/>"));
  if (const size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return std::string(name);
}

}  // namespace

std::optional<std::string> DescribeOtherKind(const char* path, EFormat format) {
  const Kind& wanted = KindOf(format);
  const std::string root = PeekRootElement(path);
  for (const Kind& kind : kKinds) {
    if (kind.root != root || kind.root == wanted.root) continue;
    return ZUN::Format("%s holds %s (its root element is %s), not %s; it is not read as one", path, kind.description,
                       root.c_str(), wanted.description);
  }
  return std::nullopt;
}
