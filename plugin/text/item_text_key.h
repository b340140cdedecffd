// The key that an item's content hash is remembered by: a SHA-256 of the
// item's own text in the calendar file, so that an item whose bytes have
// not changed since its hash was computed has that hash without being
// parsed or serialised. It is computed from the text alone: no parse, no
// tree, no line memory.
//
// The item's own stamp lines (X-BT-COMP-HASH in the form the plug-in
// writes it, plugin/text/stamp_line.h, directly inside the item) are left
// out: the content hash covers no extension property of the item, and the
// stamp changes when the hash is first stored, while the item does not.
// A stamp line in any other form, or one inside a nested component (an
// alarm), stays in the key: it may read as something the hash covers.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/crypto.h"

// The key of an item's text. item_text is the calendar file's text as the
// open reads it (LF line ends, wincal_CalendarText), from the first byte of
// the item's BEGIN line to just past the line feed of its END line (or to
// the end of the text). Content lines are cut as the parser cuts them
// (folds belong to their line). False only when SHA-256 cannot be
// computed. With context given, it is restarted and used for the digest
// (cheaper when many keys are taken); else a context of its own is made.
bool wincal_ItemTextKey(std::string_view item_text, kavo::platform::Sha256Digest *key,
                        kavo::platform::Sha256 *context = nullptr);

// The same key of an item's text whose own lines in the stamp's form are
// known: none when stamp_length is 0, else exactly the one from stamp_at
// (an offset in item_text) of stamp_length bytes, its line feed included.
bool wincal_ItemTextKeyAround(std::string_view item_text, size_t stamp_at, size_t stamp_length,
                              kavo::platform::Sha256Digest *key, kavo::platform::Sha256 *context = nullptr);

// Where the component whose BEGIN line starts at `begin` in text ends: just
// past the line feed of the END line that closes it, as the parser pairs
// BEGIN and END lines (by their nesting, names aside), or text.size() when
// that END line is the text's last line and has no line feed. npos when no
// END line closes it, or no BEGIN line starts at begin.
size_t wincal_ComponentTextEnd(std::string_view text, size_t begin);
