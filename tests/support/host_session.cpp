#include "tests/support/host_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/vcal/record.h"
#include "platform/system.h"

namespace kavo::test {

namespace {

tKAVO_PropNode *TextNode(const std::string &text) {
    auto *node = static_cast<tKAVO_PropNode *>(KAVO_Alloc(sizeof(tKAVO_PropNode)));
    auto *value = static_cast<tKAVO_PropText *>(KAVO_Alloc(sizeof(tKAVO_PropText)));
    auto *bytes = static_cast<char *>(KAVO_Alloc(text.size() + 1));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    *value = tKAVO_PropText{bytes, 1, nullptr};
    *node = tKAVO_PropNode{0, nullptr, value, nullptr, 0, nullptr};
    return node;
}

}  // namespace

HostRecord::HostRecord(uint8_t item_kind, const std::string &summary) {
    rec_.object_type = KAVO_OBJECT_TYPE_CALENDAR;
    rec_.item_kind = item_kind;
    std::strcpy(rec_.version, "1.0");
    rec_.fields[9 - 1] = TextNode(summary);                                              // SUMMARY
    rec_.fields[7 - 1] = TextNode("20261228T100000");                                    // DTSTART
    if (item_kind == KAVO_ITEM_EVENT) rec_.fields[5 - 1] = TextNode("20261228T110000");  // DTEND
}

HostRecord::~HostRecord() { vcal::ClearObject(&rec_); }

std::string ItemText(const std::string &text, const std::string &uid) {
    size_t at = text.find("UID:" + uid + "\r\n");
    if (at == std::string::npos) return {};
    size_t begin = text.rfind("BEGIN:V", at);
    size_t end = text.find("END:V", at);
    return text.substr(begin, end - begin);
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<std::string> SplitLines(const std::string &bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

static std::string PrepareAppData(const TempDir &appdata, std::string *saved, bool *had) {
    if (const char *old = std::getenv("LOCALAPPDATA")) {
        *saved = old;
        *had = true;
    }
    setenv("LOCALAPPDATA", appdata.path().c_str(), 1);
    setenv("TZ", "UTC", 1);
    return appdata.path() + "/Microsoft/Windows Calendar/Calendars/" + kavo::platform::System_AccountName() +
           "'s Calendar.ics";
}

HostSession::HostSession()
    : calendar_path_(PrepareAppData(appdata_, &saved_appdata_, &had_appdata_)), plugin_(KAVO_PLUGIN_PATH) {}

HostSession::~HostSession() {
    if (plugin_.ok()) {
        // Store first: a change tracking the test never opened has no
        // folder, and closing it with the store open would write the object
        // log into the current folder.
        t().Close(1);
        t().CL_Close(1);
    }
    if (had_appdata_)
        setenv("LOCALAPPDATA", saved_appdata_.c_str(), 1);
    else
        unsetenv("LOCALAPPDATA");
}

std::u16string HostSession::tracking16() const {
    return std::u16string(tracking_.path().begin(), tracking_.path().end());
}

void HostSession::WriteCalendar(const std::string &text) const {
    kavo::platform::System_CreateFolders(appdata_.path() + "/Microsoft/Windows Calendar/Calendars");
    WriteFile(calendar_path_, text);
}

std::string HostSession::ReadCalendar() const { return ReadFile(calendar_path_); }

std::vector<std::string> HostSession::ListIds() const {
    std::vector<std::string> ids;
    char id[KAVO_OBJECT_ID_SIZE];
    for (uint32_t r = t().GetFirstObjectId(1, 3, id); r == KAVO_OK; r = t().GetNextObjectId(1, 3, id))
        ids.push_back(id);
    return ids;
}

std::vector<std::string> HostSession::TrackingLines(const std::string &name) const {
    return SplitLines(ReadFile(tracking_.File(name)));
}

std::vector<std::string> HostSession::ReadAfter(uint32_t number, const char *stamp) const {
    tKAVO_Anchor anchor{};
    anchor.number = number;
    std::strcpy(anchor.timestamp, stamp);
    std::vector<std::string> seen;
    tKAVO_ClEntry entry;
    uint32_t result = t().CL_GetFirstEntry(1, &anchor, &entry);
    while (result == KAVO_OK || result == KAVO_ERR_ANCHOR_EXPIRED) {
        std::string text = std::string(1, entry.kind) + ":" + std::to_string(entry.number) + ":" + entry.object_id;
        if (result == KAVO_ERR_ANCHOR_EXPIRED) text += " (expired)";
        seen.push_back(text);
        result = t().CL_GetNextEntry(1, &entry);
    }
    seen.push_back("end " + std::to_string(result));
    return seen;
}

}  // namespace kavo::test
