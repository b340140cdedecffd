// The iconv descriptors behind the code-page conversions. Opening one makes
// glibc find and link its conversion module, which costs far more than
// converting a value, so each (code page, direction) keeps its descriptors
// for the life of the process: a conversion borrows one and gives it back.
// Two threads converting at once each get their own.
#pragma once

#include <cstdint>
#include <iconv.h>

namespace kavo::platform {

enum class CodePageDirection {
    ToWide,    // bytes in the code page to UTF-16
    FromWide,  // UTF-16 to bytes in the code page
};

// A descriptor borrowed from the cache, in its initial shift state, and
// given back when this goes out of scope. iconv_name is the code page's
// name for iconv, the same for every borrow of that page. !ok() when iconv
// cannot convert that page in that direction.
class CodePageDescriptor {
public:
    CodePageDescriptor(uint32_t code_page, const char *iconv_name, CodePageDirection direction);
    ~CodePageDescriptor();
    CodePageDescriptor(const CodePageDescriptor &) = delete;
    CodePageDescriptor &operator=(const CodePageDescriptor &) = delete;

    bool ok() const { return cd_ != kNone; }
    iconv_t get() const { return cd_; }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    uint32_t code_page_;
    CodePageDirection direction_;
    iconv_t cd_;
};

// True (the default) keeps descriptors for the next conversion; false
// closes each after its one use, as when nothing is cached.
void CodePageDescriptors_Keep(bool keep);

}  // namespace kavo::platform
