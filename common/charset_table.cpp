// The character-set name table: searched from the top, so where a name or
// a code page occurs twice the first row wins.
#include <cstring>
#include <string>

#include "common/text.h"

namespace {

// Names must be stored in upper case: the search raises only the name it is given, so a row with a
// small letter would never match.
struct CharsetRow {
    const char *name;
    uint32_t code_page;
};

// clang-format off
constexpr CharsetRow kCharsets[] = {
    {"UTF-8", 65001},        {"US-ASCII", 1252},      {"SHIFT-JIS", 932},
    {"SHIFT_JIS", 932},      {"SJIS", 932},           {"BIG5", 950},
    {"UTF-7", 65000},        {"DIN_66003", 20106},    {"NS_4551-1", 20108},
    {"SEN_850200_B", 20107}, {"_AUTODETECT", 50932},  {"_AUTODETECT_KR", 50949},
    {"CSISO2022JP", 50221},  {"EUC-KR", 51949},       {"GB2312", 936},
    {"HZ-GB-2312", 52936},   {"IBM852", 852},         {"IBM866", 866},
    {"IRV", 20105},          {"ISO-2022-JP", 50220},  {"ISO-2022-JP", 50222},
    {"ISO-2022-KR", 50225},  {"ISO-8859-1", 1252},    {"ISO-8859-1", 28591},
    {"ISO-8859-2", 28592},   {"ISO-8859-3", 28593},   {"ISO-8859-4", 28594},
    {"ISO-8859-5", 28595},   {"ISO-8859-6", 28596},   {"ISO-8859-7", 28597},
    {"ISO-8859-8", 28598},   {"ISO-8859-9", 28599},   {"ISO-8859-15", 28605},
    {"KOI8-R", 20866},       {"KS_C_5601", 949},      {"WINDOWS-1250", 1250},
    {"WINDOWS-1251", 1251},  {"WINDOWS-1252", 1252},  {"WINDOWS-1253", 1253},
    {"WINDOWS-1254", 1254},  {"WINDOWS-1255", 1255},  {"WINDOWS-1256", 1256},
    {"WINDOWS-1257", 1257},  {"WINDOWS-1258", 1258},  {"WINDOWS-874", 874},
    {"X-EUC", 51932},        {"EUC-JP", 51932},
};
// clang-format on
static_assert(sizeof kCharsets / sizeof kCharsets[0] == 47);

}  // namespace

// Returns 0 for a null, empty or unknown name, which is unambiguous because no row has page 0.
// Only ASCII letters are raised, whatever the C locale: "shift_jis" becomes "SHIFT_JIS" and gives
// 932. "ISO-8859-1" gives 1252, as that row stands before the one with 28591.
uint32_t CHARSET_CodePageFromName(const char *name) {
    if (!name || !*name) return 0;
    std::string upper(name);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto &row : kCharsets)
        if (upper == row.name) return row.code_page;
    return 0;
}

// Not an exact inverse of the name search: 50222 gives "ISO-2022-JP", which leads back to 50220.
// The result points to a string literal, so it stays valid and must not be freed.
const char *CHARSET_NameFromCodePage(uint32_t code_page) {
    for (const auto &row : kCharsets)
        if (row.code_page == code_page) return row.name;
    return nullptr;
}

size_t CHARSET_TableSize() { return sizeof kCharsets / sizeof kCharsets[0]; }

// Rows count from 0, so 46 is the last; a row past the end gives 0 here and nullptr in
// CHARSET_TableName.
uint32_t CHARSET_TableCodePage(size_t row) { return row < CHARSET_TableSize() ? kCharsets[row].code_page : 0; }

const char *CHARSET_TableName(size_t row) { return row < CHARSET_TableSize() ? kCharsets[row].name : nullptr; }
