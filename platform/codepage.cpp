// Windows code pages over glibc iconv, converting to and from UTF-16 in
// the machine's byte order (the layout of char16_t), with descriptors
// borrowed from the process's cache.
#include "platform/codepage.h"

#include <atomic>
#include <cerrno>
#include <iterator>

#include "platform/codepage_descriptors.h"
#include "platform/system.h"

namespace kavo::platform {

namespace {

struct CodePageName {
    uint32_t code_page;
    const char *iconv_name;
};

// Every code page of the character-set table, plus the usual ANSI pages.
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

// What is known of each row's page: not yet tried, or whether it converts
// both ways. Atomic, so two threads may ask at once.
enum Availability : int8_t { kUntried = 0, kAvailable = 1, kMissing = 2 };
std::atomic<int8_t> g_availability[std::size(kCodePages)];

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

}  // namespace

const char *CodePage_IconvName(uint32_t code_page) {
    const auto row = RowOf(code_page);
    return row ? kCodePages[*row].iconv_name : nullptr;
}

bool CodePage_IsAvailable(uint32_t code_page) {
    const auto row = RowOf(code_page);
    if (!row) return false;
    std::atomic<int8_t> &known = g_availability[*row];
    const int8_t answer = known.load(std::memory_order_relaxed);
    if (answer != kUntried) return answer == kAvailable;
    const char *name = kCodePages[*row].iconv_name;
    const CodePageDescriptor to_wide(code_page, name, CodePageDirection::ToWide);
    const CodePageDescriptor from_wide(code_page, name, CodePageDirection::FromWide);
    const bool available = to_wide.ok() && from_wide.ok();
    known.store(available ? kAvailable : kMissing, std::memory_order_relaxed);
    return available;
}

uint32_t CodePage_Ansi() { return System_AnsiCodePage(); }

std::optional<std::u16string> CodePage_ToWide(uint32_t code_page, std::string_view bytes,
                                              CodePageErrors errors) {
    if (!CodePage_IsAvailable(code_page)) return std::nullopt;
    const CodePageDescriptor cd(code_page, CodePage_IconvName(code_page),
                                CodePageDirection::ToWide);
    if (!cd.ok()) return std::nullopt;
    const char16_t replacement_unit = u'\xFFFD';
    const std::string replacement(reinterpret_cast<const char *>(&replacement_unit), 2);
    std::string raw;
    raw.reserve(bytes.size() * 2);
    if (!Convert(cd.get(), bytes.data(), bytes.size(), &raw, errors, replacement, 1))
        return std::nullopt;
    std::u16string wide(raw.size() / 2, u'\0');
    raw.copy(reinterpret_cast<char *>(wide.data()), wide.size() * 2);
    return wide;
}

std::optional<std::string> CodePage_FromWide(uint32_t code_page, std::u16string_view text,
                                             CodePageErrors errors) {
    if (!CodePage_IsAvailable(code_page)) return std::nullopt;
    const CodePageDescriptor cd(code_page, CodePage_IconvName(code_page),
                                CodePageDirection::FromWide);
    if (!cd.ok()) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    if (!Convert(cd.get(), reinterpret_cast<const char *>(text.data()), text.size() * 2, &out,
                 errors, "?", 2))
        return std::nullopt;
    return out;
}

}  // namespace kavo::platform
