#pragma once

#include <cstdarg>
#include <string>

#include "kernel/vExport.h"

// How the pass system tells of mistakes in its files, and of the faults that they cause.

/// Logs the message at the engine's level, and where in the files it is, when known, on a line of its own.
void TellAt(const std::string& where, const char* format, ...) VRENDER_PRINTF(2, 3);
void TellListAt(const std::string& where, const char* format, va_list arguments) VRENDER_PRINTF(2, 0);

/// A frame would tell its faults again every frame. This tells each text once, until the pass systems change.
/// Any thread.
void TellOnce(const char* format, ...) VRENDER_PRINTF(1, 2);
/// A pass system that has been built or rebuilt may bring the same faults again.
void ForgetToldMessages();
