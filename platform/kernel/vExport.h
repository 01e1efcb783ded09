#pragma once

/// Marks what hosts may link against. Everything else in the shared library is hidden.
#define VRENDER_API __attribute__((visibility("default")))

/// Has the compiler check a printf-style call. Positions count from 1, and `this` is the first.
#define VRENDER_PRINTF(formatPosition, firstArgument) __attribute__((format(printf, formatPosition, firstArgument)))
