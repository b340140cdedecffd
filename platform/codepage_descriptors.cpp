// One idle list of iconv descriptors per (code page, direction), owned by
// a cache that lives as long as the process (or the plug-in) and closes
// them all when it goes.
#include "platform/codepage_descriptors.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace kavo::platform {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char *kWide = "UTF-16LE";
#else
constexpr const char *kWide = "UTF-16BE";
#endif

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

std::atomic<bool> g_keep{true};  // false only in tests

iconv_t Open(const char *name, CodePageDirection direction) {
    if (!name) return kNoDescriptor;
    return direction == CodePageDirection::ToWide ? iconv_open(kWide, name) : iconv_open(name, kWide);
}

class DescriptorCache {
public:
    DescriptorCache() = default;
    DescriptorCache(const DescriptorCache &) = delete;
    DescriptorCache &operator=(const DescriptorCache &) = delete;
    ~DescriptorCache() {
        for (auto &[key, idle] : idle_)
            for (iconv_t cd : idle) iconv_close(cd);
    }

    // An idle descriptor of the key, else a new one; kNoDescriptor when
    // iconv has none. Its state is reset: nothing of the previous value
    // (a cut sequence, a shift state) reaches the next one.
    iconv_t Take(uint32_t code_page, const char *name, CodePageDirection direction) {
        if (!g_keep.load(std::memory_order_relaxed)) return Open(name, direction);
        iconv_t cd = kNoDescriptor;
        {
            std::lock_guard lock(mutex_);
            auto found = idle_.find(Key{code_page, direction});
            if (found != idle_.end() && !found->second.empty()) {
                cd = found->second.back();
                found->second.pop_back();
            }
        }
        if (cd == kNoDescriptor) return Open(name, direction);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }

    // Keeps cd for the next conversion; closes it when it cannot be kept.
    void Give(uint32_t code_page, CodePageDirection direction, iconv_t cd) noexcept {
        if (!g_keep.load(std::memory_order_relaxed)) {
            iconv_close(cd);
            return;
        }
        try {
            std::lock_guard lock(mutex_);
            idle_[Key{code_page, direction}].push_back(cd);
        } catch (...) {  // out of memory for the list
            iconv_close(cd);
        }
    }

private:
    using Key = std::pair<uint32_t, CodePageDirection>;
    std::mutex mutex_;
    std::map<Key, std::vector<iconv_t>> idle_;
};

DescriptorCache &Cache() {
    static DescriptorCache cache;
    return cache;
}

}  // namespace

void CodePageDescriptors_Keep(bool keep) { g_keep.store(keep); }

CodePageDescriptor::CodePageDescriptor(uint32_t code_page, const char *iconv_name, CodePageDirection direction)
    : code_page_(code_page), direction_(direction), cd_(Cache().Take(code_page, iconv_name, direction)) {}

CodePageDescriptor::~CodePageDescriptor() {
    if (ok()) Cache().Give(code_page_, direction_, cd_);
}

}  // namespace kavo::platform
