// Conversions through kept iconv descriptors, and ASCII text that skips
// iconv, answer exactly as conversions that each open a descriptor of their
// own: after thousands of values in one process, after values that leave a
// descriptor mid-sequence or shifted, and with several threads at once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "platform/codepage.h"
#include "platform/codepage_test_support.h"

namespace {

using kavo::platform::CodePage_FromWide;
using kavo::platform::CodePage_IsAvailable;
using kavo::platform::CodePage_UncachedForTests;
using kavo::platform::CodePage_ToWide;
using kavo::platform::CodePageErrors;

// Values in UTF-16: plain, Latin, Cyrillic, Japanese, Korean, Chinese, a
// surrogate pair, an unpaired surrogate, text that ends in a shifted set.
// clang-format off
const std::u16string kWideTexts[] = {
    u"Team meeting 10:00",  u"caf\u00E9 \u20AC5",     u"\u0416\u0443\u0440",
    u"\u3042\u3044 abc",    u"\uAC00\uAC01 x",        u"\u4E2D\u6587",
    u"a\U0001F600b",        u"x\xD800y",              u"abc \u3042",
    u"\uAC00",              u"~{ +- \\ @[]",
};
// clang-format on

// Values in bytes: plain, 8-bit, a Shift_JIS pair, a lead byte cut short,
// ISO-2022-JP left in JIS X 0208, ISO-2022-KR left after SO, a lone SO, an
// open UTF-7 run, a UTF-8 sequence cut short, HZ left in GB mode.
// clang-format off
const std::string kByteTexts[] = {
    "Team meeting 10:00",        "caf\xE9 \x80",    "\x82\xA0\x82\xA2",
    "ab\x82",                    "\x1B$B$\"$$",     "\x1B$)C\x0E\x30\x21",
    "\x0E",                      "+AOk",            "\xE3\x81",
    "~{<:",                      "\x1B(B plain",
};
// clang-format on

constexpr CodePageErrors kModes[] = {CodePageErrors::Replace, CodePageErrors::Reject};

struct Conversion {
    uint32_t code_page;
    CodePageErrors errors;
    bool to_wide;
    size_t text;  // index into kByteTexts (to_wide) or kWideTexts
};

// One conversion's answer as bytes, or nullopt when it failed.
std::optional<std::string> Convert(const Conversion &c) {
    if (c.to_wide) {
        auto wide = CodePage_ToWide(c.code_page, kByteTexts[c.text], c.errors);
        if (!wide) return std::nullopt;
        return std::string(reinterpret_cast<const char *>(wide->data()), wide->size() * 2);
    }
    return CodePage_FromWide(c.code_page, kWideTexts[c.text], c.errors);
}

// Every value of both lists in both directions and modes, for every row of
// the character-set table whose page iconv serves.
std::vector<Conversion> EveryConversion() {
    std::vector<Conversion> all;
    for (size_t row = 0; row < CHARSET_TableSize(); ++row) {
        const uint32_t cp = CHARSET_TableCodePage(row);
        if (!CodePage_IsAvailable(cp)) continue;
        for (CodePageErrors errors : kModes) {
            for (size_t i = 0; i < std::size(kByteTexts); ++i) all.push_back({cp, errors, true, i});
            for (size_t i = 0; i < std::size(kWideTexts); ++i) all.push_back({cp, errors, false, i});
        }
    }
    return all;
}

// The answers with a new descriptor for every conversion and no shortcut.
std::vector<std::optional<std::string>> FreshAnswers(const std::vector<Conversion> &all) {
    CodePage_UncachedForTests(true);
    std::vector<std::optional<std::string>> answers;
    for (const Conversion &c : all) answers.push_back(Convert(c));
    CodePage_UncachedForTests(false);
    return answers;
}

TEST(CodePageReuse, KeptDescriptorsAnswerAsFreshOnesForEveryTableRow) {
    const std::vector<Conversion> all = EveryConversion();
    ASSERT_GT(all.size(), 1000u);
    const auto fresh = FreshAnswers(all);

    // Rounds in different orders, so each value follows a different one on
    // the same descriptor: a cut sequence, a shift left open, a rejected
    // value that stopped half-way.
    size_t compared = 0;
    for (size_t round = 0; round < 4; ++round) {
        const size_t stride = round == 0 ? 1 : 2 * round + 1;  // odd, so every index comes once
        for (size_t k = 0; k < all.size(); ++k) {
            const size_t i = (k * stride + round) % all.size();
            const Conversion &c = all[i];
            ASSERT_EQ(Convert(c), fresh[i]) << "code page " << c.code_page << (c.to_wide ? " to" : " from")
                                            << " wide, text " << c.text << ", round " << round;
            ++compared;
        }
    }
    EXPECT_GT(compared, 4000u);
}

TEST(CodePageReuse, StatefulPagesStartEveryValueInTheirInitialState) {
    // A value that leaves the decoder shifted does not shift the next one,
    // and the encoder announces its sets again for each value.
    struct Case {
        uint32_t code_page;
        std::string shifted_bytes;  // leaves the decoder out of ASCII
        std::u16string rejected;    // shifts the encoder, then fails
        std::u16string text;
        std::string bytes;
        std::string plain_bytes;  // "AB" in the page
    } cases[] = {
        {50220, "\x1B$B$\"", u"\u3042\uAC00", u"\u3042", "\x1B$B$\"\x1B(B", "AB"},
        {50222, "\x1B$B$\"", u"\u3042\uAC00", u"\u3042", "\x1B$B$\"\x1B(B", "AB"},
        {50221, "\x1B$B$\"", u"\u3042\uAC00", u"\u3042", "\x1B$B$\"\x1B(B", "AB"},
        {50225, "\x1B$)C\x0E\x30\x21", u"\uAC00\U0001F600", u"\uAC00", "\x1B$)C\x0E\x30\x21\x0F", "\x1B$)CAB"},
        {65000, "+AOk", u"\u00E9\xDC00", u"\u00E9", "+AOk-", "AB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code_page);
        for (int i = 0; i < 3; ++i) {
            CodePage_ToWide(c.code_page, c.shifted_bytes);
            CodePage_ToWide(c.code_page, c.shifted_bytes, CodePageErrors::Reject);
            EXPECT_EQ(CodePage_ToWide(c.code_page, "AB"), u"AB");
            EXPECT_EQ(CodePage_FromWide(c.code_page, c.text), c.bytes);
            EXPECT_EQ(CodePage_FromWide(c.code_page, u"AB"), c.plain_bytes);
            EXPECT_EQ(CodePage_ToWide(c.code_page, c.bytes), c.text);
            EXPECT_FALSE(CodePage_FromWide(c.code_page, c.rejected, CodePageErrors::Reject));
        }
    }
}

TEST(CodePageReuse, ThreadsConvertingAtOnceGetTheSameAnswers) {
    const std::vector<Conversion> all = EveryConversion();
    const auto fresh = FreshAnswers(all);
    constexpr size_t kThreads = 4;
    std::vector<size_t> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < all.size(); ++k) {
                const size_t i = (k + t * all.size() / kThreads) % all.size();
                if (Convert(all[i]) != fresh[i]) ++mismatches[t];
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0u) << "thread " << t;
}

}  // namespace
