#include "tests/support/record_fixture.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "common/prop.h"
#include "host/vcal/record.h"

namespace kavo::test {

void FreeRecordNodes(tKAVO_Object *rec) { vcal::ClearObject(rec); }

void PutRaw(tKAVO_Object *rec, int slot, const char *text) {
    auto *node = static_cast<tKAVO_PropNode *>(KAVO_Alloc(sizeof(tKAVO_PropNode)));
    std::memset(node, 0, sizeof *node);
    if (text != nullptr) {
        auto *entry = static_cast<tKAVO_PropText *>(KAVO_Alloc(sizeof(tKAVO_PropText)));
        std::memset(entry, 0, sizeof *entry);
        entry->tag = 1;
        entry->text = static_cast<char *>(KAVO_Alloc(std::strlen(text) + 1));
        std::strcpy(entry->text, text);
        node->values = entry;
    }
    tKAVO_PropNode **link = &rec->fields[slot - 1];
    while (*link != nullptr) link = &(*link)->next;
    *link = node;
}

std::vector<std::string> SlotTexts(const tKAVO_Object *rec, int slot) {
    std::vector<std::string> texts;
    for (tKAVO_PropNode *node = rec->fields[slot - 1]; node != nullptr; node = node->next)
        texts.push_back(node->values == nullptr ? "<none>" : PROP_GetValueUtf8(node, 0));
    return texts;
}

IcalPtr ParseComponent(const std::string &text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return IcalPtr(icalparser_parse_string(crlf.c_str()));
}

std::vector<std::string> ComponentLines(icalcomponent *comp) {
    std::string text = icalcomponent_as_ical_string(comp);
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\t')) {
            line += raw.substr(1);
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line = raw;
    }
    if (!line.empty()) lines.push_back(line);
    if (lines.size() >= 2) {
        lines.erase(lines.begin());
        lines.pop_back();
    }
    return lines;
}

ScopedTimeZone::ScopedTimeZone(const char *zone) {
    if (const char *old = std::getenv("TZ")) {
        had_ = true;
        old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace kavo::test
