#pragma once

#include <string>

#include "kernel/vExport.h"

// How the pass system tells of mistakes in its files, and of the faults that they cause.

/// Logs "`caller` : `message`" at the engine's level, and where in the files it is, when known, on a line of its own.
void TellAt(const char* caller, const std::string& message, const std::string& where);

/// A frame would tell its faults again every frame. This tells each text once, until the pass systems change.
/// Any thread.
void TellOnce(const char* format, ...) VRENDER_PRINTF(1, 2);
/// A pass system that has been built or rebuilt may bring the same faults again.
void ForgetToldMessages();
