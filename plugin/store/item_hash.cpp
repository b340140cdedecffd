#include "plugin/store/item_hash.h"

#include <vector>

#include "platform/crypto.h"
#include "plugin/store/hash_memo.h"
#include "plugin/store/store.h"
#include "plugin/text/component_writer.h"
#include "plugin/text/property_text.h"
#include "plugin/text/stamp_line.h"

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
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_ANY_PROPERTY);
         property; property = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY)) {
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
    for (icalcompiter child = icalcomponent_begin_component(item, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&child); icalcompiter_next(&child))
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
    std::string text;
    if (!HashText(item, &text, nullptr)) return;
    *out = Digest(text);
}

void wincal_GetStoredHash(icalcomponent *item, std::string *out) {
    out->clear();
    if (!item) return;
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(item, ICAL_X_PROPERTY)) {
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

}  // namespace

void wincal_SetStoredHash(icalcomponent *item, const std::string &hash) {
    if (!item) return;
    StoredHashes stored;
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(item, ICAL_X_PROPERTY)) {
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
    if (memo && !memo->KeyOf(item, wincal_Store().lines, &key, stored)) memo = nullptr;
    if (memo && memo->Find(key, &digest)) {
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
