#include "plugin/store/item_hash.h"

#include <vector>

#include "platform/crypto.h"
#include "plugin/store/hash_memo.h"
#include "plugin/store/store.h"
#include "plugin/text/component_writer.h"
#include "plugin/text/property_text.h"
#include "plugin/text/stamp_line.h"
#include "plugin/text/unread_hash_text.h"

namespace {

// The item's stored hash properties: the value of the first (empty when it
// has none) and all of them.
struct StoredHashes {
    std::string first;
    std::vector<icalproperty *> all;
};

// The hash text of the item; with stored given, its stored hash properties
// too, found on the same walk over the properties.
bool HashText(icalcomponent *item, std::string *out, StoredHashes *stored) {
    out->clear();
    if (!item) return false;
    const char *kind = icalcomponent_kind_to_string(icalcomponent_isa(item));
    if (!kind) return false;
    if (stored) *stored = {};
    std::string &text = *out;
    text.append("BEGIN:").append(kind).push_back('\n');
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY)) {
        if (icalproperty_isa(property) == ICAL_X_PROPERTY) {
            if (stored && wincal_IsStoredHashProperty(property)) {
                if (stored->all.empty())
                    if (const char *value = icalproperty_get_x(property)) stored->first = value;
                stored->all.push_back(property);
            }
            continue;
        }
        wincal_AppendPropertyText(text, property);
    }
    for (icalcompiter child = icalcomponent_begin_component(item, ICAL_ANY_COMPONENT); icalcompiter_deref(&child);
         icalcompiter_next(&child))
        wincal_AppendComponentText(text, icalcompiter_deref(&child), wincal_Store().lines, {}, TextForm::kSerialised);
    text.append("END:").append(kind).push_back('\n');
    return true;
}

// The SHA-1 of a hash text; false when none could be computed. A detection
// pass hashes every item on one context.
bool DigestOf(const std::string &text, kavo::platform::Sha1Digest *digest) {
    if (!wincal_Store().hash_provider) return false;
    if (wincal_HashMemoPass *pass = wincal_HashMemoPass::Active()) return pass->DigestOf(text, digest);
    kavo::platform::Sha1 sha1;
    return sha1.Ready() && sha1.Update(text.data(), text.size()) && sha1.Final(digest->data());
}

std::string Encoded(const kavo::platform::Sha1Digest &digest) {
    return kavo::platform::Base64_EncodeNoPadding(digest.data(), digest.size());
}

// The hash value of a hash text, or empty when none could be computed.
std::string Digest(const std::string &text) {
    kavo::platform::Sha1Digest digest;
    return DigestOf(text, &digest) ? Encoded(digest) : std::string();
}

}  // namespace

bool wincal_ItemHashText(icalcomponent *item, std::string *out) { return HashText(item, out, nullptr); }

void wincal_ComputeHash(icalcomponent *item, std::string *out) {
    out->clear();
    wincal_ReadItem(item);
    std::string text;
    if (!HashText(item, &text, nullptr)) return;
    *out = Digest(text);
}

void wincal_GetStoredHash(icalcomponent *item, std::string *out) {
    out->clear();
    if (!item) return;
    wincal_ReadItem(item);
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(item, ICAL_X_PROPERTY)) {
        if (!wincal_IsStoredHashProperty(property)) continue;
        const char *value = icalproperty_get_x(property);
        if (value) *out = value;
        return;
    }
}

namespace {

// Replaces the item's stored hash properties (old, the first of them with
// the value previous) by one with hash.
void ReplaceStoredHash(icalcomponent *item, const std::vector<icalproperty *> &old, const std::string &previous,
                       const std::string &hash) {
    for (icalproperty *property : old) {
        wincal_Store().lines.ForgetProperty(item, property);
        icalcomponent_remove_property(item, property);
        icalproperty_free(property);
    }
    if (!old.empty()) wincal_MarkChanged();
    icalproperty *stored = icalproperty_new_x(hash.c_str());
    if (!stored) return;
    icalproperty_set_x_name(stored, kStoredHashName);
    icalcomponent_add_property(item, stored);
    wincal_NoteHashStored(item, previous, hash);
    wincal_MarkChanged();
}

// An item not read yet as the line memory holds it: its entry, its facts
// and its text (in the text the store holds); all null or empty when the
// item is read or its places lie outside that text.
struct UnreadText {
    const FileLines::Component *entry = nullptr;
    const FileLines::UnreadItem *facts = nullptr;
    std::string_view text;
};
UnreadText UnreadTextOf(icalcomponent *item) {
    const winCal_StoreState &state = wincal_Store();
    const FileLines::Component *entry = state.lines.Find(item);
    const FileLines::UnreadItem *facts = state.lines.UnreadFacts(item);
    if (!entry || !facts || entry->end > state.text.size() || entry->begin >= entry->end) return {};
    return {entry, facts, std::string_view(state.text).substr(entry->begin, entry->end - entry->begin)};
}

// What the memo says of an item not read yet, by the key of its text.
enum class UnreadHash {
    kNoKey,       // no key could be taken
    kUnknown,     // *key is the key; the memo has no hash for it
    kRemembered,  // *digest is the memo's hash; *stored the stored hash when *stored_known
};
UnreadHash UnreadHashFromMemo(const UnreadText &unread, wincal_HashMemoPass *memo, wincal_TextKey *key,
                              kavo::platform::Sha1Digest *digest, std::string *stored, bool *stored_known) {
    *stored_known = false;
    const FileLines::UnreadItem *facts = unread.facts;
    // An item stamped since the open is keyed as an item read and stamped
    // would be: not at all, until the next open.
    if (!facts || facts->restamped) return UnreadHash::kNoKey;
    const std::string_view text = unread.text;
    // The open counted the item's own stamp lines: with at most one, the
    // key needs no second look at its lines.
    const bool keyed = facts->exact_stamps < 2
                           ? memo->KeyOfTextAround(text, facts->exact_stamp_at,
                                                   facts->exact_stamps ? facts->exact_stamp_length : 0, key)
                           : memo->KeyOfText(text, key);
    if (!keyed) return UnreadHash::kNoKey;
    if (!memo->Find(*key, digest)) return UnreadHash::kUnknown;
    if (facts->stamp_known) {
        stored->assign(text.substr(facts->stamp_at, facts->stamp_length));
        *stored_known = true;
    }
    return UnreadHash::kRemembered;
}

// An unread item's hash from its own lines (plugin/text/unread_hash_text.h),
// without reading it, and a new stamp given to its text when the stored
// one differs; with memo, remembered there under key. False when its lines
// cannot tell it: the item is then read to be hashed.
bool RefreshUnreadFromLines(icalcomponent *item, const UnreadText &unread, wincal_HashMemoPass *memo,
                            const wincal_TextKey &key, std::string *current, std::string *stored) {
    const FileLines::UnreadItem *facts = unread.facts;
    // An item without UID is given one when asked for it, which the tree
    // must hold.
    if (!facts || !facts->has_uid) return false;
    const FileLines::Restamp *restamp = wincal_Store().lines.RestampOf(*unread.entry);
    if (!restamp && !facts->stamp_known) return false;  // its stored hash is for the parser to tell
    const std::string_view text = unread.text;
    std::string own;
    std::string &hash_text = memo ? memo->TextBuffer() : own;
    wincal_UnreadItemLayout layout;
    kavo::platform::Sha1Digest digest;
    if (!wincal_UnreadItemHashText(text, &hash_text, &layout) || !DigestOf(hash_text, &digest)) return false;
    *stored = restamp ? restamp->value : std::string(text.substr(facts->stamp_at, facts->stamp_length));
    *current = Encoded(digest);
    if (memo) memo->Remember(key, digest);
    if (*current == *stored) return true;
    if (layout.stamp_lines <= 1) {
        FileLines::Restamp next;
        next.value = *current;
        next.insert_at = layout.properties_end;
        if (layout.stamp_lines == 1) {
            next.drop_at = layout.stamp_at;
            next.drop_length = layout.stamp_length;
        }
        if (wincal_RestampUnreadItem(item, std::move(next), *stored)) return true;
    }
    wincal_SetStoredHash(wincal_ReadItem(item), *current);
    return true;
}

}  // namespace

void wincal_SetStoredHash(icalcomponent *item, const std::string &hash) {
    if (!item) return;
    wincal_ReadItem(item);
    StoredHashes stored;
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(item, ICAL_X_PROPERTY)) {
        if (!wincal_IsStoredHashProperty(property)) continue;
        if (stored.all.empty())
            if (const char *value = icalproperty_get_x(property)) stored.first = value;
        stored.all.push_back(property);
    }
    ReplaceStoredHash(item, stored.all, stored.first, hash);
}

void wincal_StampHash(icalcomponent *item) {
    std::string hash;
    wincal_ComputeHash(item, &hash);
    if (!hash.empty()) wincal_SetStoredHash(item, hash);
}

void wincal_RefreshHash(icalcomponent *item, std::string *current, std::string *stored) {
    current->clear();
    // An item whose text an earlier detection met has the hash that
    // detection computed.
    wincal_HashMemoPass *const pass = wincal_Store().hash_provider ? wincal_HashMemoPass::Active() : nullptr;
    wincal_HashMemoPass *memo = pass;
    wincal_TextKey key;
    kavo::platform::Sha1Digest digest;
    // An item the open left unread is not read for it when the memo knows
    // its text: the open took its stored hash from its lines.
    bool remembered = false;  // digest is the memo's hash of the item's text
    if (wincal_ItemIsUnread(item)) {
        bool stored_known = false;
        const UnreadText unread = UnreadTextOf(item);
        const UnreadHash found = memo ? UnreadHashFromMemo(unread, memo, &key, &digest, stored, &stored_known)
                                      : UnreadHash::kNoKey;
        if (found == UnreadHash::kNoKey) memo = nullptr;
        if (found != UnreadHash::kRemembered && RefreshUnreadFromLines(item, unread, memo, key, current, stored))
            return;
        remembered = found == UnreadHash::kRemembered;
        if (!stored_known) {
            wincal_ReadItem(item);
            if (remembered) wincal_GetStoredHash(item, stored);
        }
    } else {
        if (memo && !memo->KeyOf(item, wincal_Store().lines, &key, stored)) memo = nullptr;
        remembered = memo && memo->Find(key, &digest);
    }
    if (remembered) {
        *current = Encoded(digest);
        if (*current != *stored) wincal_SetStoredHash(item, *current);
        return;
    }
    // One walk over the properties gives both the stored hash and the text.
    // A detection pass builds every item's text in one buffer of its own.
    std::string own;
    std::string &text = pass ? pass->TextBuffer() : own;
    StoredHashes found;
    if (!HashText(item, &text, &found)) {
        wincal_GetStoredHash(item, stored);
        if (*current != *stored) wincal_SetStoredHash(item, *current);
        return;
    }
    *stored = found.first;
    if (DigestOf(text, &digest)) {
        *current = Encoded(digest);
        if (memo) memo->Remember(key, digest);
    }
    if (*current != *stored) ReplaceStoredHash(item, found.all, found.first, *current);
}
