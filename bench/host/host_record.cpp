#include "bench/host/host_record.h"

#include <cstring>
#include <utility>

namespace kavo::bench {

namespace {

void ReleaseTexts(const PluginLibrary &plugin, tKAVO_PropText *entry) {
    while (entry) {
        tKAVO_PropText *next = entry->next;
        plugin.Free(entry->text);
        plugin.Free(entry);
        entry = next;
    }
}

}  // namespace

HostRecord::HostRecord(HostRecord &&other) noexcept : plugin_(other.plugin_) {
    std::memcpy(&record_, &other.record_, sizeof record_);
    std::memset(&other.record_, 0, sizeof other.record_);
}

HostRecord &HostRecord::operator=(HostRecord &&other) noexcept {
    if (this != &other) {
        Clear();
        plugin_ = other.plugin_;
        std::memcpy(&record_, &other.record_, sizeof record_);
        std::memset(&other.record_, 0, sizeof other.record_);
    }
    return *this;
}

void HostRecord::Clear() {
    for (tKAVO_PropNode *&slot : record_.fields) {
        tKAVO_PropNode *node = std::exchange(slot, nullptr);
        while (node) {
            tKAVO_PropNode *next = node->next;
            ReleaseTexts(*plugin_, node->params);
            ReleaseTexts(*plugin_, node->values);
            plugin_->Free(node->wide_value);
            plugin_->Free(node);
            node = next;
        }
    }
    std::memset(&record_, 0, sizeof record_);
}

}  // namespace kavo::bench
