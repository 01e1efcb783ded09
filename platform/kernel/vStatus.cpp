/*
 * Checks at compile time that the failure code converts to a negative vStatus.
 */
#include "kernel/vStatus.h"

static_assert(Failed(kStatusFail));
