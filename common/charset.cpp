// Character sets of host record values, decided once per process from the
// General settings, the system locale and the desktop language.
#include "common/charset.h"

#include <cstring>
#include <new>

#include "common/bt_config.h"
#include "common/charset_test_support.h"
#include "common/text.h"
#include "common/trace.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace {

constexpr uint32_t kJapanese = 1041;
constexpr uint32_t kCodePage1252 = 1252;
constexpr uint32_t kShiftJis = 932;

// In these three, 0 means not decided yet, so a native code page that reads as 0 is asked for
// again on the next call. g_output_name has no such mark and only means something once g_output is
// set.
uint32_t g_native = 0;
uint32_t g_input = 0;
uint32_t g_output = 0;
const char *g_output_name = nullptr;
int g_shift_jis_locale = -1;  // -1: not decided yet

// A setting's code page: the default when empty, the table's page for a
// known name, else the native code page (after a trace line unless the
// setting asks for it with "NATIVE").
uint32_t Decide(const char *setting, uint32_t fallback, const char *trace_format) {
    if (!*setting) return fallback;
    const uint32_t code_page = CHARSET_CodePageFromName(setting);
    if (code_page != 0) return code_page;
    // The table has no NATIVE row, so that setting gets here too. The comparison is
    // case-sensitive, unlike the table search: "native" gives the same code page but leaves a
    // trace line.
    if (std::strcmp(setting, "NATIVE") != 0 && TRACE_Errors()) TRACE_Printf(0, trace_format, setting);
    return CHARSET_NativeCodePage();
}

}  // namespace

uint32_t CHARSET_NativeCodePage() {
    if (g_native == 0) g_native = kavo::platform::System_AnsiCodePage();
    return g_native;
}

uint32_t CHARSET_InputCodePage() {
    if (g_input != 0) return g_input;
    // Set before the settings are read, so a call that came back here meanwhile would get 1252
    // instead of starting the decision again. CHARSET_OutputCodePage does the same with UTF-8.
    g_input = kCodePage1252;
    CBTGeneralCfg settings;
    g_input = Decide(settings.default_input_charset, kCodePage1252,
                     "KAVO:  Registry input CHARSET '%s' not valid, using native codepage");
    return g_input;
}

uint32_t CHARSET_OutputCodePage() {
    if (g_output != 0) return g_output;
    g_output = kavo::platform::kCodePageUtf8;
    CBTGeneralCfg settings;
    g_output = Decide(settings.default_output_charset, kavo::platform::kCodePageUtf8,
                      "KAVO:  Registry output CHARSET '%s' not valid, using native codepage");
    // 1252 has to be singled out because the table would name it "US-ASCII", its first row with
    // that page. A page without a row also leaves the name nullptr.
    g_output_name = g_output == kCodePage1252 ? nullptr : CHARSET_NameFromCodePage(g_output);
    return g_output;
}

const char *CHARSET_OutputName() {
    // Called for its side effect: the name is set only while the output code page is decided.
    CHARSET_OutputCodePage();
    return g_output_name;
}

bool CHARSET_IsShiftJisLocale() {
    if (g_shift_jis_locale >= 0) return g_shift_jis_locale == 1;
    const uint32_t locale = kavo::platform::System_DefaultLocale();
    // A missing value counts as 0, which leaves the decision to the system locale; either source
    // being Japanese is enough.
    const uint32_t desktop = kavo::platform::Registry_QueryDword(kavo::platform::RegistryRoot::CurrentUser,
                                                                 "Control Panel\\Appearance", "schemelangid")
                                 .value_or(0);
    g_shift_jis_locale = (locale == kJapanese || desktop == kJapanese) ? 1 : 0;
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  using Shift_Jis Locale:%d", g_shift_jis_locale);
    return g_shift_jis_locale == 1;
}

bool CHARSET_IsShiftJisText(const char *text) {
    if (!CHARSET_IsShiftJisLocale() || !text || !*text) return false;
    bool lead_found = false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        // One byte in these ranges only makes the text a candidate, and the scan stops there. Text
        // without such a byte, plain ASCII for instance, is answered without a conversion.
        if ((*p >= 0x81 && *p <= 0x84) || (*p >= 0x88 && *p <= 0x9F) || (*p >= 0xA1 && *p <= 0xEA)) {
            lead_found = true;
            break;
        }
    }
    if (!lead_found) return false;
    // The strict conversion of the whole text decides. Running out of memory counts as "not
    // Shift-JIS", so that exception does not reach the caller.
    try {
        return kavo::platform::CodePage_ToWide(kShiftJis, text, kavo::platform::CodePageErrors::Reject).has_value();
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void CHARSET_ResetForTests() {
    g_native = 0;
    g_input = 0;
    g_output = 0;
    g_output_name = nullptr;
    g_shift_jis_locale = -1;
}
