/*
 * Formats in two passes: one measures the text, the other writes it.
 */
#include "kernel/vFormat.h"

#include <cstdio>

namespace ZUN {

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatList(format, arguments);
  va_end(arguments);
  return text;
}

std::string FormatList(const char* format, va_list arguments) {
  if (!format) return {};
  // Reading a va_list uses it up, so measuring takes a copy and leaves `arguments` for the writing
  // pass.
  va_list measured;
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);
  if (length <= 0) return {};
  std::string text(length, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

}  // namespace ZUN
