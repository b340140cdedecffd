// Diagnostic trace: printf-style lines sent as UDP datagrams to the
// monitoring station named in the registry. Callers test TRACE_Level
// before they format a line; tracing never fails its caller.
#pragma once

#include <cstdint>

// Lines of a level above this are not produced; 0 produces none. Default 9.
extern uint8_t TRACE_Level;

// Reads the level from the registry (value "OPP"); called once at load.
void TRACE_ReadLevel();

// One-time socket set-up; runs its work on the first call only.
void TRACE_Open();

// Formats and sends one line. "%s" takes 8-bit text, "%S" a zero-terminated
// char16_t text; the other conversions are printf's. Cut at 991 characters.
// Without a station (or without its socket) the line is not even formatted.
void TRACE_Printf(uint16_t line_type, const char *format, ...);

// Level tests used by every caller.
inline bool TRACE_Errors() { return TRACE_Level >= 1; }
inline bool TRACE_Activity() { return TRACE_Level >= 4; }
