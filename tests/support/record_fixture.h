// Helpers of the conversion tests: records that release what hangs from
// them, nodes put into slots by hand, and libical components from text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "kavo/kavo.h"

namespace kavo::test {

// Releases every node, entry and text of every slot with KAVO_Free, as a
// host does, and clears the slots.
void FreeRecordNodes(tKAVO_Object *rec);

struct OwnedRecord {
    tKAVO_Object rec{};
    OwnedRecord() = default;
    ~OwnedRecord() { FreeRecordNodes(&rec); }
    OwnedRecord(const OwnedRecord &) = delete;
    OwnedRecord &operator=(const OwnedRecord &) = delete;
    tKAVO_Object *operator->() { return &rec; }
    tKAVO_Object *get() { return &rec; }
};

// Appends a node whose first value is raw text, as a host writes it; a
// null text makes a node without a value.
void PutRaw(tKAVO_Object *rec, int slot, const char *text);

// One entry per node of the slot: its decoded UTF-8 value, or "<none>"
// for a node without a value.
std::vector<std::string> SlotTexts(const tKAVO_Object *rec, int slot);

struct IcalFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using IcalPtr = std::unique_ptr<icalcomponent, IcalFree>;

// A component from its text; lines may end in LF, they become CR LF.
IcalPtr ParseComponent(const std::string &text);
// The component's lines (unfolded), without its own BEGIN and END lines.
std::vector<std::string> ComponentLines(icalcomponent *comp);

// Sets TZ for the life of the object and restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone);
    ~ScopedTimeZone();

private:
    std::string old_;
    bool had_ = false;
};

}  // namespace kavo::test
