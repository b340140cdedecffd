// Which vCalendar 1.0 property goes into which field slot of a host record.
// Events and tasks differ from slot 11 on (a task has no LOCATION).
#ifndef KAVO_HOST_VCAL_SLOTS_H
#define KAVO_HOST_VCAL_SLOTS_H

#include <cstdint>
#include <string_view>

namespace vcal {

// 0-based slot index of the property name (upper case) for the item kind
// (KAVO_ITEM_EVENT or KAVO_ITEM_TASK); -1 when the record has no slot for it.
int SlotOfProperty(uint8_t item_kind, std::string_view upper_name);

// Property name of a 0-based slot index; empty when the slot carries none.
std::string_view PropertyOfSlot(uint8_t item_kind, int slot_index);

}  // namespace vcal

#endif
