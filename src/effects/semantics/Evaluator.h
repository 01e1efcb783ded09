#pragma once

// A built-in semantic is a plain function from its inputs to its value. `Evaluate` makes an evaluator of it, which
// finds the inputs by their types and writes nothing while one of them, or the destination, is missing.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/vMatrixFunctions.h"
#include "effects/vSemanticContext.h"
#include "scene/vCamera.h"
#include "scene/vRenderingOptions.h"

namespace semantics {

/// Shaders get double matrices as floats, and everything else as it is.
template <class Value>
using Stored = std::conditional_t<std::is_same_v<std::remove_cvref_t<Value>, ZUN::vMatrix44d>, ZUN::vMatrix44f,
                                  std::remove_cvref_t<Value>>;

/// Destinations need not be aligned.
template <class Value>
void Write(void* destination, const Value& value, size_t offset = 0) {
  const Stored<Value> stored(value);
  std::memcpy(static_cast<std::byte*>(destination) + offset, &stored, sizeof stored);
}

/// Infinity throughout for a singular matrix.
inline ZUN::vMatrix44d InverseAffine(ZUN::vMatrix44d matrix) {
  ComputeInverseAffine(matrix, matrix);
  return matrix;
}

template <class Input>
const Input* Find(const vSemanticContext& context) {
  if constexpr (std::is_same_v<Input, vCamera>)
    return context.camera;
  else if constexpr (std::is_same_v<Input, vRenderingOptions>)
    return context.renderingOptions;
  else
    return &context;
}

template <class Value, class... Inputs>
void WriteResult(Value (*compute)(const Inputs&...), const vSemanticContext& context, void* destination) {
  if (destination && (Find<Inputs>(context) && ...)) Write(destination, compute(*Find<Inputs>(context)...));
}

template <auto compute>
void Evaluate(const vSemanticContext& context, void* destination) {
  WriteResult(compute, context, destination);
}

template <class Value, class... Inputs>
constexpr uint32_t SizeOfResult(Value (*)(const Inputs&...)) {
  return sizeof(Stored<Value>);
}

}  // namespace semantics
