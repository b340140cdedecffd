// Character sets of host record values, chosen once per process from the
// General settings of the registry.
#pragma once

#include <cstdint>

uint32_t CHARSET_InputCodePage();
uint32_t CHARSET_OutputCodePage();
const char *CHARSET_OutputName();   // nullptr for 1252
uint32_t CHARSET_NativeCodePage();  // 0 when unreadable
bool CHARSET_IsShiftJisLocale();
bool CHARSET_IsShiftJisText(const char *text);
