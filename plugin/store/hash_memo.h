// Content hashes that change detection has computed, kept for the next
// detection with the same tracking folder, in this process and in a file
// of that folder (changelog/content_hash_file.h) for the next process. A
// hash is remembered by the key of the text its item was read from
// (plugin/text/item_text_key.h), a SHA-256 of the item's bytes: an item
// whose bytes are the same has the same hash, so detection takes it from
// here instead of serialising the item once more. Only what one pass met
// is kept for the next, so the memo never outgrows the calendar; the memos
// of the last few folders are kept in the process, for a host that
// synchronises with several peers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

#include "changelog/content_hash_file.h"
#include "platform/crypto.h"
#include "plugin/text/line_memory.h"

// The key of an item's text.
using wincal_TextKey = kavo::platform::Sha256Digest;

// One detection pass with the memo of a tracking folder. While it lasts,
// Active() names it. The memo comes from the process when it holds one for
// the folder, else from the folder's file.
class wincal_HashMemoPass {
public:
    // For the tracking folder dir of the store (which names the file).
    wincal_HashMemoPass(uint32_t store, const char16_t *dir);
    ~wincal_HashMemoPass();
    wincal_HashMemoPass(const wincal_HashMemoPass &) = delete;
    wincal_HashMemoPass &operator=(const wincal_HashMemoPass &) = delete;

    // The pass under way, or null.
    static wincal_HashMemoPass *Active();

    // The key of the text the item was read from (in the text the store
    // holds) and the value of its first X-BT-COMP-HASH; false when the item
    // has changed since it was read, or its text cannot be told for sure.
    bool KeyOf(icalcomponent *item, const FileLines &lines, wincal_TextKey *key, std::string *stored);
    // The key of an item's text (wincal_ItemTextKey), on the pass's context.
    bool KeyOfText(std::string_view item_text, wincal_TextKey *key);
    // The same, for an item whose own stamp lines are known
    // (wincal_ItemTextKeyAround).
    bool KeyOfTextAround(std::string_view item_text, size_t stamp_at, size_t stamp_length, wincal_TextKey *key);
    // The SHA-1 of bytes, on the pass's own context.
    bool DigestOf(std::string_view bytes, kavo::platform::Sha1Digest *digest);

    // Room for what a pass over this many items meets, taken at once.
    void Expect(size_t items) { met_.reserve(items); }

    // A buffer for the hash text of the item being hashed, kept for the pass.
    std::string &TextBuffer() { return text_; }

    // The hash remembered for the text, carried into this pass's memo.
    bool Find(const wincal_TextKey &key, kavo::platform::Sha1Digest *hash);
    void Remember(const wincal_TextKey &key, const kavo::platform::Sha1Digest &hash);

    // The detection went through: what this pass met is the folder's memo
    // from now on, written to the folder's file when that holds something
    // else (a failed write fails nothing). A pass that ends without this
    // leaves the memo as it was.
    void Complete();

    // What the hashes of a memo are made with: the iCalendar library that
    // serialises the properties and the form of the hash text. A memo made
    // with anything else is not used.
    static const std::string &MadeWith();

    // A memo: hashes by the keys of their items' texts, sorted, one per
    // text; flat, so that a pass allocates a block, not an entry per item.
    using Memo = CL_ContentHashRecords;

private:
    kavo::platform::Sha1 sha1_;
    kavo::platform::Sha256 sha256_;
    std::string text_;               // the hash text of the item being hashed
    std::u16string path_;            // the memo's file; empty when it has none
    Memo previous_;                  // the folder's memo from the pass before, sorted
    std::vector<uint32_t> slots_;    // 1 + the index of each record of previous_, by key; 0 for none
    bool previous_on_file_ = false;  // the file holds previous_
    Memo met_;                       // what this pass has met, in the order met
    // Records of previous_ met (by index), how many of them, and whether a
    // hash not in previous_ was met: a pass that met all of previous_ and
    // nothing else has previous_ as its memo.
    std::vector<bool> found_;
    size_t found_count_ = 0;
    bool met_new_ = false;
    bool complete_ = false;
    bool met_on_file_ = false;  // the file holds met_ (after Complete)
    wincal_HashMemoPass *outer_;
};
