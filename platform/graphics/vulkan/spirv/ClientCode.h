#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/vShader.h"

namespace glslang {
class TIntermediate;
}

namespace gfx {

/// The wall around a client effect's code, checked on what the compiler made of it, so that no spelling of the text
/// gets past it. A client stage may read what the engine declares for it and write its own outputs, and nothing else:
/// - no conversion between integers and references or acceleration structures, nor from one reference type to
///   another, except in the sections that the engine marks as its own (`vShaderConcatenation::Section::mayAddress`);
/// - no reference kept in memory that the stage does not own, so that none can be read from a buffer;
/// - no store into memory other than the stage's outputs, its own variables and its ray payloads, no image write and
///   no atomic;
/// - no extension beyond those that the engine enables, and none of the pragmas that change what memory code may
///   reach.
/// See docs/effects.md.
struct ClientCode {
  vShader::Stage stage = vShader::Stage::Vertex;
  const vShaderConcatenation& sections;
  /// The parsed stage, before it became SPIR-V.
  const glslang::TIntermediate& tree;
  std::span<const char* const> engineExtensions;
};

/// The first rule that the stage breaks, with the place where the tree says it does, or nothing. `computesIndices`
/// tells whether the code indexes with a value that is not a constant, which SpirvModule::ClampComputedIndices must
/// then keep in bounds.
std::optional<std::string> FindBrokenRule(const ClientCode& code, std::span<const uint32_t> words,
                                          bool& computesIndices);

/// Whether a function, by its name in the code, may convert.
using MayConvert = std::function<bool(std::string_view function)>;

/// The rules that the code alone can show: every one but those on extensions, pragmas and calls.
std::optional<std::string> FindBrokenCodeRule(std::span<const uint32_t> words, const MayConvert& mayConvert);

/// Sees every client stage that the compiler finishes, and whether the rules let it through: the fuzzer's oracle.
/// Set it before anything compiles.
using ClientCodeWitness = void (*)(vShader::Stage stage, std::span<const uint32_t> words, bool isAccepted);
void SetClientCodeWitness(ClientCodeWitness witness);
void WitnessClientCode(vShader::Stage stage, std::span<const uint32_t> words, bool isAccepted);

}  // namespace gfx
