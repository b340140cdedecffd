#include "tests/support/host_records.h"

#include <cstring>

#include "host/vcal/record.h"

namespace kavo::test {

namespace {
constexpr char kGuardByte = '\x5a';
constexpr int kMaxChain = 10000;
}  // namespace

void OwnedHostRecord::Clear() {
    vcal::ClearObject(&rec_);
    rec_ = tKAVO_Object{};
}

void FillHostEvent(OwnedHostRecord &rec, const std::string &summary) {
    rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
    rec.rec().item_kind = KAVO_ITEM_EVENT;
    std::strcpy(rec.rec().version, "1.0");
    rec.rec().fields[9 - 1] = HostTextNode(summary);
    rec.rec().fields[7 - 1] = HostTextNode("20261228T100000");
    rec.rec().fields[5 - 1] = HostTextNode("20261228T110000");
}

tKAVO_PropNode *HostTextNode(const std::string &text) {
    auto *node = static_cast<tKAVO_PropNode *>(KAVO_Alloc(sizeof(tKAVO_PropNode)));
    auto *value = static_cast<tKAVO_PropText *>(KAVO_Alloc(sizeof(tKAVO_PropText)));
    auto *bytes = static_cast<char *>(KAVO_Alloc(text.size() + 1));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    *value = tKAVO_PropText{bytes, 1, nullptr};
    *node = tKAVO_PropNode{0, nullptr, value, nullptr, 0, nullptr};
    return node;
}

std::string FindEventId(const tKAVO_StoreInterface &t, const std::string &summary, const std::string &start) {
    OwnedHostRecord rec;
    rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
    rec.rec().item_kind = KAVO_ITEM_EVENT;
    rec.rec().fields[9 - 1] = HostTextNode(summary);
    rec.rec().fields[7 - 1] = HostTextNode(start);
    char id[KAVO_OBJECT_ID_SIZE] = {};
    return t.FindObject(KAVO_STORE_CALENDAR, rec.get(), id) == KAVO_OK ? id : "(not found)";
}

std::string FindOwnRecord(const tKAVO_StoreInterface &t, const char *uid) {
    OwnedHostRecord own;
    if (t.GetObjectById(KAVO_STORE_CALENDAR, uid, own.get()) != KAVO_OK) return "(not read)";
    char id[KAVO_OBJECT_ID_SIZE] = {};
    return t.FindObject(KAVO_STORE_CALENDAR, own.get(), id) == KAVO_OK ? id : "(not found)";
}

std::string RecordFault(const tKAVO_Object &rec, uint8_t kind) {
    if (rec.object_type != KAVO_OBJECT_TYPE_CALENDAR) return "object type";
    if (std::memcmp(rec.version, "1.0", 4) != 0) return "version";
    if (rec.item_kind != kind) return "item kind";
    if (std::memchr(rec.id, '\0', sizeof rec.id) == nullptr) return "identifier not terminated";
    for (int slot = 0; slot < KAVO_FIELD_SLOTS; ++slot) {
        int nodes = 0;
        for (const tKAVO_PropNode *n = rec.fields[slot]; n != nullptr; n = n->next) {
            if (++nodes > kMaxChain) return "endless chain in slot " + std::to_string(slot + 1);
            int entries = 0;
            for (const tKAVO_PropText *t = n->values; t != nullptr; t = t->next) {
                if (++entries > kMaxChain) return "endless values in slot " + std::to_string(slot + 1);
                if (t->tag != 1) return "untagged value in slot " + std::to_string(slot + 1);
            }
            for (const tKAVO_PropText *t = n->params; t != nullptr; t = t->next) {
                if (++entries > 2 * kMaxChain) return "endless parameters in slot " + std::to_string(slot + 1);
                if (t->text == nullptr) return "empty parameter in slot " + std::to_string(slot + 1);
            }
        }
    }
    return {};
}

std::string SlotText(const tKAVO_Object &rec, int slot) {
    const tKAVO_PropNode *node = rec.fields[slot - 1];
    if (node == nullptr || node->values == nullptr || node->values->text == nullptr) return {};
    return node->values->text;
}

GuardedId::GuardedId() {
    std::memset(id, 'j', sizeof id);
    std::memset(guard, kGuardByte, sizeof guard);
}

bool GuardedId::GuardIntact() const {
    for (char c : guard)
        if (c != kGuardByte) return false;
    return true;
}

std::u16string Utf16(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace kavo::test
