// Test-only control of the character-set decisions, which are otherwise
// kept for the life of the process.
#pragma once

// Forgets every decision, so the next call reads the settings again.
void CHARSET_ResetForTests();
