/*
 * Translates between vCalendar property names and record slot indexes through one fixed table per
 * item kind, where an empty string marks a slot that carries no property. Both lookups pick their
 * table through the same helper, which yields null for any other kind. The kind matters: RRULE is
 * index 13 for an event but 12 for a task.
 */
#include "host/vcal/slots.h"

#include <array>

#include "kavo/kavo.h"

namespace vcal {
namespace {

using SlotNames = std::array<std::string_view, KAVO_FIELD_SLOTS>;

// clang-format off
constexpr SlotNames kEventSlots = {
    "CATEGORIES", "",        "DESCRIPTION", "",         "DTEND",  "PRIORITY",
    "DTSTART",    "STATUS",  "SUMMARY",     "CLASS",    "LOCATION", "AALARM",
    "DALARM",     "RRULE",   "EXDATE",      "ATTENDEE", "ATTACH", ""};
// clang-format on

// clang-format off
constexpr SlotNames kTaskSlots = {
    "CATEGORIES", "COMPLETED", "DESCRIPTION", "DUE",    "DTEND",    "PRIORITY",
    "DTSTART",    "STATUS",    "SUMMARY",     "CLASS",  "AALARM",   "DALARM",
    "RRULE",      "EXDATE",    "ATTENDEE",    "ATTACH", "",         ""};
// clang-format on

const SlotNames *SlotsOf(uint8_t item_kind) {
    if (item_kind == KAVO_ITEM_EVENT) return &kEventSlots;
    if (item_kind == KAVO_ITEM_TASK) return &kTaskSlots;
    return nullptr;
}

}  // namespace

int SlotOfProperty(uint8_t item_kind, std::string_view upper_name) {
    const SlotNames *slots = SlotsOf(item_kind);
    // An empty name must stop here, since it would otherwise match the first unused slot, index 1
    // for an event.
    if (!slots || upper_name.empty()) return -1;
    for (int i = 0; i < KAVO_FIELD_SLOTS; ++i)
        if ((*slots)[i] == upper_name) return i;
    return -1;
}

std::string_view PropertyOfSlot(uint8_t item_kind, int slot_index) {
    const SlotNames *slots = SlotsOf(item_kind);
    if (!slots || slot_index < 0 || slot_index >= KAVO_FIELD_SLOTS) return {};
    return (*slots)[slot_index];
}

}  // namespace vcal
