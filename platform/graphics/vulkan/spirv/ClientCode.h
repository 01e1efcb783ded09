#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphics/vShader.h"

namespace gfx {

/// The wall around a client effect's code, checked on what the compiler made of it, so that no spelling of the text
/// gets past it. A client stage may read what the engine declares for it and write its own outputs, and nothing else:
/// - no conversion between integers and references or acceleration structures, nor from one reference type to
///   another, except in the sections that the engine marks as its own (`vShaderConcatenation::Section::mayAddress`);
/// - no reference kept in memory that the stage does not own, so that none can be read from a buffer;
/// - no store into memory other than the stage's outputs, its own variables and its ray payloads, no image write and
///   no atomic;
/// - no ray traced and no callable shader run, so that the engine's rays alone decide the pipeline's depth;
/// - no extension beyond those that the engine enables, and none of the pragmas that change what memory code may
///   reach.
/// See docs/effects.md. The rules on extensions, pragmas and where code converts are checked on glslang's tree, where
/// it runs (CheckClientTree); the others on the words, in the host (FindBrokenCodeRule).

/// Whether a function, by its name in the code, may convert.
using MayConvert = std::function<bool(std::string_view function)>;

/// The first rule that the code alone shows broken: every one but those on extensions, pragmas and calls. When given,
/// `computesIndices` tells whether the code indexes with a value that is not a constant, which
/// SpirvModule::ClampComputedIndices must then keep in bounds.
std::optional<std::string> FindBrokenCodeRule(std::span<const uint32_t> words, const MayConvert& mayConvert,
                                              bool* computesIndices = nullptr);

/// Sees every client stage that the compiler finishes, and whether the rules let it through: the fuzzer's oracle.
/// Set it before anything compiles.
using ClientCodeWitness = void (*)(vShader::Stage stage, std::span<const uint32_t> words, bool isAccepted);
void SetClientCodeWitness(ClientCodeWitness witness);
void WitnessClientCode(vShader::Stage stage, std::span<const uint32_t> words, bool isAccepted);

}  // namespace gfx
