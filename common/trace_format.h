// The line formatter behind TRACE_Printf: printf's conversions, plus "%S"
// for a zero-terminated char16_t text written as UTF-8.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats into out (out_size >= 1), cutting the text at out_size - 1 bytes,
// and returns the length written (without the terminator, which is always
// written). "%n" is consumed and ignored: a trace line never writes memory.
size_t TRACE_FormatLine(char *out, size_t out_size, const char *format, va_list args);
