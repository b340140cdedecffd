// A host's view of the plug-in for the change-tracking stories: the plug-in
// loaded with dlopen, a private calendar folder and tracking folder, host
// records built with the host allocator, and the log read back from disk.
#pragma once

#include <string>
#include <vector>

#include "kavo/kavo.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {

// An event or task record of the host with a summary and a start (and an
// end for events); its nodes come from KAVO_Alloc and go back with KAVO_Free.
class HostRecord {
public:
    HostRecord(uint8_t item_kind, const std::string &summary);
    ~HostRecord();
    HostRecord(const HostRecord &) = delete;
    HostRecord &operator=(const HostRecord &) = delete;
    tKAVO_Object *get() { return &rec_; }

private:
    tKAVO_Object rec_{};
};

class HostSession {
public:
    // Points LOCALAPPDATA at a fresh folder and loads the plug-in.
    HostSession();
    ~HostSession();  // closes change tracking and the store
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    const tKAVO_StoreInterface &t() const { return plugin_.table(); }
    bool loaded() const { return plugin_.ok(); }

    const std::string &calendar_path() const { return calendar_path_; }
    const std::string &tracking() const { return tracking_.path(); }
    std::u16string tracking16() const;
    std::string TrackingFile(const std::string &name) const { return tracking_.File(name); }

    void WriteCalendar(const std::string &text) const;
    std::string ReadCalendar() const;
    // UIDs of every event and task through slots 5 and 6, in calendar order.
    std::vector<std::string> ListIds() const;
    // The lines of a tracking file (CR LF split off); empty when missing.
    std::vector<std::string> TrackingLines(const std::string &name) const;
    // "kind:number:id" of each entry the host reads after the anchor, then "end N".
    std::vector<std::string> ReadAfter(uint32_t number, const char *stamp = "") const;

private:
    std::string saved_appdata_;
    bool had_appdata_ = false;
    TempDir appdata_;
    TempDir tracking_;
    std::string calendar_path_;
    PluginLoader plugin_;
};

// The block of the item with this UID in a calendar's text, or empty.
std::string ItemText(const std::string &text, const std::string &uid);

// How often what stands in text.
size_t Count(const std::string &text, const std::string &what);

// The file's lines, CR LF split off.
std::vector<std::string> SplitLines(const std::string &bytes);

}  // namespace kavo::test
