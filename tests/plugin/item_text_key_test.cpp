// The key an item's content hash is remembered by: the SHA-256 of its text
// without its own stamp lines, and the end of a component's text, both
// from the text alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto.h"
#include "plugin/text/calendar_scan.h"
#include "plugin/text/item_text_key.h"

namespace {

using kavo::platform::Sha256Digest;

Sha256Digest Key(std::string_view text) {
    Sha256Digest key{};
    EXPECT_TRUE(wincal_ItemTextKey(text, &key));
    return key;
}

Sha256Digest Sha256(std::string_view text) {
    Sha256Digest digest{};
    EXPECT_TRUE(kavo::platform::Sha256_Of(text, &digest));
    return digest;
}

const std::string kStamp = "X-BT-COMP-HASH:2jmj7l5rSw0yVb/vlWAYkK/YBwk\n";
const std::string kAlarm = "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM\n";

std::string Item(const std::string &body) { return "BEGIN:VEVENT\nUID:a\nSUMMARY:s\n" + body + "END:VEVENT\n"; }

TEST(ItemTextKey, IsTheSha256OfTheTextWithoutTheItemsOwnStampLines) {
    const std::string plain = Item("");
    EXPECT_EQ(Key(plain), Sha256(plain));
    // Wherever they stand directly in the item, and however many.
    EXPECT_EQ(Key(Item(kStamp)), Key(plain));
    EXPECT_EQ(Key("BEGIN:VEVENT\n" + kStamp + "UID:a\nSUMMARY:s\n" + kStamp + "END:VEVENT\n"), Key(plain));
    // Beside an alarm, the alarm's lines stay.
    EXPECT_EQ(Key(Item(kAlarm + kStamp)), Key(Item(kAlarm)));
    EXPECT_EQ(Key(Item(kAlarm + kStamp)), Sha256(Item(kAlarm)));
    // A text whose END line has no line feed.
    EXPECT_EQ(Key("BEGIN:VEVENT\nUID:a\n" + kStamp + "END:VEVENT"), Sha256("BEGIN:VEVENT\nUID:a\nEND:VEVENT"));
    // A stamp line after the item's END line is no line of the item's.
    const std::string after = "BEGIN:VEVENT\nUID:a\nEND:VEVENT\n" + kStamp;
    EXPECT_EQ(Key(after), Sha256(after));
}

TEST(ItemTextKey, KeepsEveryOtherLineAStampCouldBeTakenFor) {
    const Sha256Digest plain = Key(Item(""));
    const std::string value = "2jmj7l5rSw0yVb/vlWAYkK/YBwk";
    struct Case {
        const char *what;
        std::string body;
    };
    const Case kept[] = {
        {"inside an alarm", "BEGIN:VALARM\nACTION:DISPLAY\n" + kStamp + "END:VALARM\n"},
        {"the name in lower case", "x-bt-comp-hash:" + value + "\n"},
        {"with a parameter", "X-BT-COMP-HASH;X-A=1:" + value + "\n"},
        {"a value with a blank after it", "X-BT-COMP-HASH:" + value + " \n"},
        {"a value too long", "X-BT-COMP-HASH:" + value + "A\n"},
        {"a value that is no Base64", "X-BT-COMP-HASH:abc=\n"},
        {"an empty value", "X-BT-COMP-HASH:\n"},
        {"folded", "X-BT-COMP-HASH:2jmj7l5rSw0yVb\n /vlWAYkK/YBwk\n"},
        {"another extension property", "X-OTHER:" + value + "\n"},
    };
    for (const Case &c : kept) {
        const std::string text = Item(c.body);
        EXPECT_NE(Key(text), plain) << c.what;
        EXPECT_EQ(Key(text), Sha256(text)) << c.what;
    }
}

TEST(ItemTextKey, FoldsBelongToTheirLine) {
    // A stamp line that a fold continues is no stamp line; the line a fold
    // continues is cut as one, the fold with it.
    const std::string folded_summary = "BEGIN:VEVENT\nSUMMARY:a long\n  summary\n" + kStamp + "END:VEVENT\n";
    EXPECT_EQ(Key(folded_summary), Sha256("BEGIN:VEVENT\nSUMMARY:a long\n  summary\nEND:VEVENT\n"));
    EXPECT_NE(Key(folded_summary), Key("BEGIN:VEVENT\nSUMMARY:a long summary\n" + kStamp + "END:VEVENT\n"));
    // An END line folded in two still closes the alarm: the stamp after it
    // is the item's own.
    EXPECT_EQ(Key("BEGIN:VEVENT\nBEGIN:VALARM\nEN\n D:VALARM\n" + kStamp + "END:VEVENT\n"),
              Sha256("BEGIN:VEVENT\nBEGIN:VALARM\nEN\n D:VALARM\nEND:VEVENT\n"));
}

TEST(ComponentTextEnd, FindsTheEndLineThatClosesTheComponent) {
    const std::string before = "BEGIN:VCALENDAR\nVERSION:2.0\n";
    const std::string item = Item(kAlarm + "BEGIN:X-THING\nEND:X-OTHER\n");
    const std::string text = before + item + "\n" + Item("") + "END:VCALENDAR\n";
    EXPECT_EQ(wincal_ComponentTextEnd(text, before.size()), before.size() + item.size());
    EXPECT_EQ(wincal_ComponentTextEnd(text, 0), text.size());
    // BEGIN and END in any letter case, and an END line without line feed.
    const std::string lower = "begin:vevent\nbegin:valarm\nend:valarm\nend:vevent";
    EXPECT_EQ(wincal_ComponentTextEnd(lower, 0), lower.size());
    // An END line folded onto the next line ends where its fold ends.
    const std::string folded = "BEGIN:VEVENT\nEND:VEV\n ENT\nUID:after\n";
    EXPECT_EQ(wincal_ComponentTextEnd(folded, 0), folded.find("UID:after"));
    // No END line closes it, or no BEGIN line stands there.
    EXPECT_EQ(wincal_ComponentTextEnd("BEGIN:VEVENT\nBEGIN:VALARM\nEND:VALARM\n", 0), std::string_view::npos);
    EXPECT_EQ(wincal_ComponentTextEnd(text, before.size() + 1), std::string_view::npos);
    EXPECT_EQ(wincal_ComponentTextEnd(text, text.size()), std::string_view::npos);
}

// The open counts each unread item's own stamp lines as it scans the file;
// the key it then takes around the one it found is the key of the text.
TEST(ItemTextKey, TheKeyAroundTheStampTheScanFoundIsTheSame) {
    const std::string items[] = {
        Item(""),
        Item(kStamp),
        "BEGIN:VEVENT\n" + kStamp + "UID:a\nSUMMARY:s\n" + kStamp + "END:VEVENT\n",
        Item(kStamp + kAlarm),
        "BEGIN:VEVENT\nUID:a\nSUMMARY:s\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\n" + kStamp +
            "END:VALARM\nEND:VEVENT\n",
        Item("X-BT-COMP-HASH:2jmj7l5rSw0yVb\n /vlWAYkK/YBwk\n"),
    };
    for (const std::string &item : items) {
        SCOPED_TRACE(item);
        const std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\n" + item + "END:VCALENDAR\n";
        const std::optional<wincal_CalendarScan> scan = wincal_ScanCalendar(text);
        ASSERT_TRUE(scan && scan->items.size() == 1);
        const wincal_ScannedItem &scanned = scan->items[0];
        const std::string_view item_text = std::string_view(text).substr(scanned.begin, scanned.end - scanned.begin);
        ASSERT_EQ(item_text, item);
        if (scanned.facts.exact_stamps == 2) continue;  // the open takes the key the long way then
        Sha256Digest around{};
        ASSERT_TRUE(wincal_ItemTextKeyAround(item_text, scanned.facts.exact_stamp_at,
                                             scanned.facts.exact_stamps ? scanned.facts.exact_stamp_length : 0,
                                             &around));
        EXPECT_EQ(around, Key(item_text));
    }
}

}  // namespace
