// Host-side helpers for the hardening tests: records the host owns (freed
// with KAVO_Free node by node), a check that a filled record is well formed,
// identifier buffers with guard bytes behind them, and UTF-16 paths.
#pragma once

#include <cstdint>
#include <string>

#include "kavo/kavo.h"

namespace kavo::test {

// A zeroed host record; every node the plug-in hung into it goes back to
// the host allocator when the object goes (or on Clear).
class OwnedHostRecord {
public:
    OwnedHostRecord() = default;
    ~OwnedHostRecord() { Clear(); }
    OwnedHostRecord(const OwnedHostRecord &) = delete;
    OwnedHostRecord &operator=(const OwnedHostRecord &) = delete;
    tKAVO_Object *get() { return &rec_; }
    tKAVO_Object &rec() { return rec_; }
    void Clear();

private:
    tKAVO_Object rec_{};
};

// A record node holding one text value, made with KAVO_Alloc.
tKAVO_PropNode *HostTextNode(const std::string &text);

// What winCal_FindObject gives for an event record holding this summary
// and start text: the identifier found, or "(not found)".
std::string FindEventId(const tKAVO_StoreInterface &t, const std::string &summary, const std::string &start);

// What winCal_FindObject gives for the record that winCal_GetObjectById
// gives for uid, as a host searches before it adds: the identifier found,
// "(not found)", or "(not read)" when the item cannot be read.
std::string FindOwnRecord(const tKAVO_StoreInterface &t, const char *uid);

// Makes the record a host event with the summary, starting 28 December
// 2026 at 10:00 and ending at 11:00.
void FillHostEvent(OwnedHostRecord &rec, const std::string &summary);

// Empty when the record is well formed (type 2, "1.0", the kind given, a
// terminated identifier, node chains that end, every value entry tagged 1);
// otherwise what is wrong.
std::string RecordFault(const tKAVO_Object &rec, uint8_t kind);

// The first value text of a slot (1-based), or "" when there is none.
std::string SlotText(const tKAVO_Object &rec, int slot);

// An identifier buffer of 512 bytes followed by guard bytes that must stay.
struct GuardedId {
    char id[KAVO_OBJECT_ID_SIZE];
    char guard[64];
    GuardedId();
    bool GuardIntact() const;
};

std::u16string Utf16(const std::string &ascii);

}  // namespace kavo::test
