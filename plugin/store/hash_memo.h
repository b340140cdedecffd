// Content hashes that change detection has computed, kept for the next
// detection with the same tracking folder. A hash is remembered by the
// digest of the text its item was read from (plugin/text/item_source.h): an item
// read again from the same text has the same hash, so detection takes it
// from here instead of serialising the item once more. That digest is the
// process's keyed 64-bit hash (platform/keyed_hash.h), not SHA-1: it is
// taken of every item at every detection, and under a key no other program
// knows, no edit can be made to hash like the text it replaces. Only what one pass
// met is kept for the next, so the memo never outgrows the calendar; the
// memos of the last few folders are kept, for a host that synchronises with
// several peers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

#include "platform/crypto.h"
#include "platform/keyed_hash.h"
#include "plugin/text/line_memory.h"

// The digest of the text an item was read from.
using wincal_SourceDigest = uint64_t;

// One detection pass with the memo of a tracking folder. While it lasts,
// Active() names it; at its end the hashes it met become the folder's memo.
class wincal_HashMemoPass {
public:
    explicit wincal_HashMemoPass(std::u16string_view folder);
    ~wincal_HashMemoPass();
    wincal_HashMemoPass(const wincal_HashMemoPass &) = delete;
    wincal_HashMemoPass &operator=(const wincal_HashMemoPass &) = delete;

    // The pass under way, or null.
    static wincal_HashMemoPass *Active();

    // The digest of the text the item was read from (plugin/text/item_source.h)
    // and the value of its first X-BT-COMP-HASH; false when the item has
    // changed since it was read, or the calendar file no longer holds the
    // text the open read (it is read once a pass, when first needed).
    bool SourceOf(icalcomponent *item, const FileLines &lines, wincal_SourceDigest *source, std::string *stored);
    // The SHA-1 of bytes, on the pass's own context.
    bool DigestOf(std::string_view bytes, kavo::platform::Sha1Digest *digest);

    // Room for what a pass over this many items meets, taken at once.
    void Expect(size_t items) { met_.reserve(items); }

    // A buffer for the hash text of the item being hashed, kept for the pass.
    std::string &TextBuffer() { return text_; }

    // The hash remembered for the text, carried into this pass's memo.
    bool Find(wincal_SourceDigest source, kavo::platform::Sha1Digest *hash);
    void Remember(wincal_SourceDigest source, const kavo::platform::Sha1Digest &hash);

    // A hash by the digest of its item's text. A memo is a sorted list of
    // them, one per text: flat, so that a pass allocates a block, not an
    // entry per item among the tree's.
    struct Remembered {
        wincal_SourceDigest source;
        kavo::platform::Sha1Digest hash;
        bool operator<(const Remembered &other) const { return source < other.source; }
    };
    using Memo = std::vector<Remembered>;

private:
    kavo::platform::Sha1 sha1_;
    kavo::platform::KeyedHash source_hash_;  // of the items' records
    std::string records_;  // the text of the item being looked at
    std::string text_;     // its hash text
    std::string source_;   // the calendar file's text
    bool source_read_ = false;
    std::u16string folder_;
    Memo previous_;  // the folder's memo from the pass before, sorted
    Memo met_;       // what this pass has met, in the order met
    wincal_HashMemoPass *outer_;
};
