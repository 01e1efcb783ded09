#pragma once

#include <cstdint>

/// Result of a fallible operation: negative is a failure, anything else a success.
using vStatus = int32_t;

inline constexpr vStatus kStatusOk = 0;
/// Success with a reservation, which the operation's contract names.
inline constexpr vStatus kStatusFalse = 1;
inline constexpr vStatus kStatusFail = static_cast<vStatus>(0x80004005);
inline constexpr vStatus kStatusInvalidArgument = static_cast<vStatus>(0x80070057);

constexpr bool Succeeded(vStatus status) { return status >= 0; }
constexpr bool Failed(vStatus status) { return status < 0; }
constexpr vStatus ToStatus(bool succeeded) { return succeeded ? kStatusOk : kStatusFail; }
