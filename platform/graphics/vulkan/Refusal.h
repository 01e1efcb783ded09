#pragma once

#include "kernel/vExport.h"

namespace gfx {

/// Logs why a call or command was turned down. Bad input tends to come back every frame, so a text that has been
/// logged already is not logged again. Any thread.
void Refuse(const char* format, ...) VRENDER_PRINTF(1, 2);

/// Lets every text be logged again.
void ForgetRefusals();

}  // namespace gfx
