/*
 * Fingerprints an item's text and keeps the result inside the item, so that a later comparison
 * shows whether its content changed. The text is hashed with SHA-1 and written as Base64. The
 * stamp is an extension property, a kind the text leaves out at the item's own level, so stamping
 * does not alter the next hash.
 */
#include "plugin/item_hash.h"

#include <strings.h>

#include <vector>

#include "platform/crypto.h"
#include "plugin/file_text.h"
#include "plugin/ical_text.h"
#include "plugin/store.h"

namespace {

constexpr const char *kHashPropertyName = "X-BT-COMP-HASH";

bool IsHashProperty(icalproperty *property) {
    const char *name = icalproperty_get_x_name(property);
    return name && strcasecmp(name, kHashPropertyName) == 0;
}

}  // namespace

bool wincal_ItemHashText(icalcomponent *item, std::string *out) {
    out->clear();
    if (!item) return false;
    const char *kind = icalcomponent_kind_to_string(icalcomponent_isa(item));
    if (!kind) return false;
    std::string text = std::string("BEGIN:") + kind + "\n";
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_ANY_PROPERTY);
         property; property = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY)) {
        // Without this skip the stamp would feed its own hash. The item's other extension
        // properties go uncounted too, while those in a child can reach the text through its file
        // form.
        if (icalproperty_isa(property) == ICAL_X_PROPERTY) continue;
        wincal_AppendPropertyText(text, property);
    }
    for (icalcompiter child = icalcomponent_begin_component(item, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&child); icalcompiter_next(&child))
        text += winCal_ComponentFileText(icalcompiter_deref(&child));
    text += std::string("END:") + kind + "\n";
    *out = std::move(text);
    return true;
}

// Out stays empty when there is no item text, no hash provider or the digest fails. A result has
// 27 characters: 20 digest bytes make 28 in Base64, the last of them padding, which is dropped.
void wincal_ComputeHash(icalcomponent *item, std::string *out) {
    out->clear();
    std::string text;
    if (!wincal_ItemHashText(item, &text)) return;
    if (!wincal_Store().hash_provider) return;
    kavo::platform::Sha1 sha1;
    if (!sha1.Ready() || !sha1.Update(text.data(), text.size())) return;
    uint8_t digest[kavo::platform::kSha1DigestSize];
    if (!sha1.Final(digest)) return;
    *out = kavo::platform::Base64_EncodeNoPadding(digest, sizeof digest);
}

void wincal_GetStoredHash(icalcomponent *item, std::string *out) {
    out->clear();
    if (!item) return;
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(item, ICAL_X_PROPERTY)) {
        if (!IsHashProperty(property)) continue;
        const char *value = icalproperty_get_x(property);
        if (value) *out = value;
        return;
    }
}

void wincal_SetStoredHash(icalcomponent *item, const std::string &hash) {
    if (!item) return;
    // Matches are gathered before the removal, because removing a property disturbs the shared
    // property position that the walk relies on.
    std::vector<icalproperty *> old;
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(item, ICAL_X_PROPERTY))
        if (IsHashProperty(property)) old.push_back(property);
    for (icalproperty *property : old) {
        // The line memory must drop the property while its pointer is still valid.
        wincal_Store().lines.ForgetProperty(item, property);
        icalcomponent_remove_property(item, property);
        icalproperty_free(property);
    }
    // The removal is marked by itself, as the new property may fail to be made.
    if (!old.empty()) wincal_MarkChanged();
    icalproperty *stored = icalproperty_new_x(hash.c_str());
    if (!stored) return;
    icalproperty_set_x_name(stored, kHashPropertyName);
    icalcomponent_add_property(item, stored);
    wincal_MarkChanged();
}

void wincal_StampHash(icalcomponent *item) {
    std::string hash;
    wincal_ComputeHash(item, &hash);
    if (!hash.empty()) wincal_SetStoredHash(item, hash);
}

// Stored receives the value found before any update, so the caller can still compare the two; when
// they match, the tree is not marked changed.
void wincal_RefreshHash(icalcomponent *item, std::string *current, std::string *stored) {
    wincal_GetStoredHash(item, stored);
    wincal_ComputeHash(item, current);
    if (*current != *stored) wincal_SetStoredHash(item, *current);
}
