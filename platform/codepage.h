// Windows code pages served by glibc iconv. A code page is "available"
// when iconv can convert it to and from UTF-16. Texts here carry no
// terminator; callers add their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavo::platform {

constexpr uint32_t kCodePageUtf8 = 65001;

// The iconv name serving a Windows code page, or nullptr when none does.
const char *CodePage_IconvName(uint32_t code_page);
// True when the code page converts both ways here (answer kept per page).
bool CodePage_IsAvailable(uint32_t code_page);
// The ANSI code page of the system and the calling thread.
uint32_t CodePage_Ansi();

enum class CodePageErrors {
    Replace,  // bytes that do not decode become U+FFFD, characters that
              // do not encode become '?'
    Reject,   // any such byte or character fails the conversion
};

// Bytes in code_page to UTF-16. nullopt when the page is not available
// or (Reject) the input holds a byte sequence invalid in that page.
// Throws std::bad_alloc when memory runs out.
std::optional<std::u16string> CodePage_ToWide(uint32_t code_page, std::string_view bytes,
                                              CodePageErrors errors = CodePageErrors::Replace);
// UTF-16 to bytes in code_page; nullopt as above.
std::optional<std::string> CodePage_FromWide(uint32_t code_page, std::u16string_view text,
                                             CodePageErrors errors = CodePageErrors::Replace);

}  // namespace kavo::platform
