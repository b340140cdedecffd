// Windows code pages over glibc iconv, converting to and from UTF-16 in
// the machine's byte order (the layout of char16_t), with descriptors
// borrowed from the process's cache.
#include "platform/codepage.h"

#include <atomic>
#include <cerrno>
#include <iterator>

#include "platform/codepage_descriptors.h"
#include "platform/codepage_test_support.h"
#include "platform/system.h"

namespace kavo::platform {

namespace {

struct CodePageName {
    uint32_t code_page;
    const char *iconv_name;
};

// Every code page of the character-set table, plus the usual ANSI pages.
// clang-format off
constexpr CodePageName kCodePages[] = {
    {65001, "UTF-8"},        {65000, "UTF-7"},         {1250, "CP1250"},
    {1251, "CP1251"},        {1252, "CP1252"},         {1253, "CP1253"},
    {1254, "CP1254"},        {1255, "CP1255"},         {1256, "CP1256"},
    {1257, "CP1257"},        {1258, "CP1258"},         {874, "CP874"},
    {932, "CP932"},          {936, "CP936"},           {949, "CP949"},
    {950, "CP950"},          {852, "CP852"},           {866, "CP866"},
    {437, "CP437"},          {850, "CP850"},           {20105, "ISO_646.IRV:1991"},
    {20106, "DIN_66003"},    {20107, "SEN_850200_B"},  {20108, "NS_4551-1"},
    {20866, "KOI8-R"},       {28591, "ISO-8859-1"},    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},   {28594, "ISO-8859-4"},    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},   {28605, "ISO-8859-15"},   {50220, "ISO-2022-JP"},
    {50221, "CSISO2022JP"},  {50222, "ISO-2022-JP"},   {50225, "ISO-2022-KR"},
    {51932, "EUC-JP"},       {51949, "EUC-KR"},        {52936, "HZ-GB-2312"},
};
// clang-format on

// What is known of each row's page, found on first use: whether it converts
// both ways, and for each direction whether iconv gives every ASCII
// character back unchanged, alone and in a run, so that ASCII text may skip
// iconv. Atomic, so two threads may ask at once.
enum PageTraits : uint8_t {
    kTried = 1,
    kAvailable = 2,
    kAsciiToWide = 4,    // bytes 0x01-0x7F decode to the same code units
    kAsciiFromWide = 8,  // code units 0x01-0x7F encode to the same bytes
};
std::atomic<uint8_t> g_traits[std::size(kCodePages)];
std::atomic<bool> g_uncached{false};  // tests only: every value through a new descriptor

// The row of code_page in kCodePages, or nullopt.
std::optional<size_t> RowOf(uint32_t code_page) {
    for (size_t row = 0; row < std::size(kCodePages); ++row)
        if (kCodePages[row].code_page == code_page) return row;
    return std::nullopt;
}

// Runs the whole input through cd, appending to out. On a byte sequence
// that cannot be converted: Reject fails; Replace writes the replacement
// (already in the target encoding) and skips skip_units input bytes.
bool Convert(iconv_t cd, const char *in, size_t in_size, std::string *out, CodePageErrors errors,
             const std::string &replacement, size_t skip_units) {
    char chunk[1024];
    char *in_ptr = const_cast<char *>(in);
    size_t in_left = in_size;
    bool flushing = false;
    for (;;) {
        char *out_ptr = chunk;
        size_t out_left = sizeof chunk;
        size_t result = flushing ? iconv(cd, nullptr, nullptr, &out_ptr, &out_left)
                                 : iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
        const int error = errno;
        out->append(chunk, static_cast<size_t>(out_ptr - chunk));
        if (result != static_cast<size_t>(-1)) {
            if (flushing) return true;
            flushing = true;  // write the final shift sequence of stateful pages
            continue;
        }
        if (error == E2BIG) continue;
        if (errors == CodePageErrors::Reject) return false;
        out->append(replacement);
        if (error == EINVAL) return true;  // a sequence cut short at the end
        const size_t skip = in_left < skip_units ? in_left : skip_units;
        in_ptr += skip;
        in_left -= skip;
        if (in_left == 0) flushing = true;
    }
}

// ASCII that a page's transparent direction may copy: no NUL, nothing above 0x7F.
template <typename Unit>
bool IsPlainAscii(std::basic_string_view<Unit> text) {
    for (Unit unit : text)
        if (unit == 0 || static_cast<uint32_t>(unit) > 0x7F) return false;
    return true;
}

// The iconv answer for a text of every ASCII character, and for each
// character alone: true when all of them come back as they went in.
bool CopiesAscii(const CodePageDescriptor &to_wide, const CodePageDescriptor &from_wide, bool decoding) {
    std::u16string units;
    for (char16_t unit = 1; unit < 0x80; ++unit) units.push_back(unit);
    const std::string bytes(units.begin(), units.end());
    auto copies = [&](size_t at, size_t count) {
        std::string out;
        if (decoding) {
            iconv(to_wide.get(), nullptr, nullptr, nullptr, nullptr);
            const std::string in = bytes.substr(at, count);
            const std::string expected(reinterpret_cast<const char *>(units.data() + at), count * 2);
            return Convert(to_wide.get(), in.data(), in.size(), &out, CodePageErrors::Reject, {}, 1) && out == expected;
        }
        iconv(from_wide.get(), nullptr, nullptr, nullptr, nullptr);
        return Convert(from_wide.get(), reinterpret_cast<const char *>(units.data() + at), count * 2, &out,
                       CodePageErrors::Reject, {}, 2) &&
               out == bytes.substr(at, count);
    };
    if (!copies(0, units.size())) return false;
    for (size_t at = 0; at < units.size(); ++at)
        if (!copies(at, 1)) return false;
    return true;
}

// The traits of a row's page, tried on first use.
uint8_t TraitsOf(size_t row) {
    std::atomic<uint8_t> &known = g_traits[row];
    uint8_t traits = known.load(std::memory_order_acquire);
    if (traits & kTried) return traits;
    const uint32_t code_page = kCodePages[row].code_page;
    const char *name = kCodePages[row].iconv_name;
    traits = kTried;
    {
        const CodePageDescriptor to_wide(code_page, name, CodePageDirection::ToWide);
        const CodePageDescriptor from_wide(code_page, name, CodePageDirection::FromWide);
        if (to_wide.ok() && from_wide.ok()) {
            traits |= kAvailable;
            if (CopiesAscii(to_wide, from_wide, true)) traits |= kAsciiToWide;
            if (CopiesAscii(to_wide, from_wide, false)) traits |= kAsciiFromWide;
        }
    }
    known.store(traits, std::memory_order_release);
    return traits;
}

}  // namespace

const char *CodePage_IconvName(uint32_t code_page) {
    const auto row = RowOf(code_page);
    return row ? kCodePages[*row].iconv_name : nullptr;
}

bool CodePage_IsAvailable(uint32_t code_page) {
    const auto row = RowOf(code_page);
    return row && (TraitsOf(*row) & kAvailable);
}

void CodePage_UncachedForTests(bool uncached) {
    g_uncached.store(uncached);
    CodePageDescriptors_Keep(!uncached);
}

uint32_t CodePage_Ansi() { return System_AnsiCodePage(); }

std::optional<std::u16string> CodePage_ToWide(uint32_t code_page, std::string_view bytes, CodePageErrors errors) {
    const auto row = RowOf(code_page);
    const uint8_t traits = row ? TraitsOf(*row) : 0;
    if (!(traits & kAvailable)) return std::nullopt;
    if ((traits & kAsciiToWide) && !g_uncached.load(std::memory_order_relaxed) && IsPlainAscii(bytes))
        return std::u16string(bytes.begin(), bytes.end());
    const CodePageDescriptor cd(code_page, CodePage_IconvName(code_page), CodePageDirection::ToWide);
    if (!cd.ok()) return std::nullopt;
    const char16_t replacement_unit = u'\xFFFD';
    const std::string replacement(reinterpret_cast<const char *>(&replacement_unit), 2);
    std::string raw;
    raw.reserve(bytes.size() * 2);
    if (!Convert(cd.get(), bytes.data(), bytes.size(), &raw, errors, replacement, 1)) return std::nullopt;
    std::u16string wide(raw.size() / 2, u'\0');
    raw.copy(reinterpret_cast<char *>(wide.data()), wide.size() * 2);
    return wide;
}

std::optional<std::string> CodePage_FromWide(uint32_t code_page, std::u16string_view text, CodePageErrors errors) {
    const auto row = RowOf(code_page);
    const uint8_t traits = row ? TraitsOf(*row) : 0;
    if (!(traits & kAvailable)) return std::nullopt;
    if ((traits & kAsciiFromWide) && !g_uncached.load(std::memory_order_relaxed) && IsPlainAscii(text))
        return std::string(text.begin(), text.end());
    const CodePageDescriptor cd(code_page, CodePage_IconvName(code_page), CodePageDirection::FromWide);
    if (!cd.ok()) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    if (!Convert(cd.get(), reinterpret_cast<const char *>(text.data()), text.size() * 2, &out, errors, "?", 2))
        return std::nullopt;
    return out;
}

}  // namespace kavo::platform
