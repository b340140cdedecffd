/*
 * Checks how registry export text is parsed and how keys and values are then looked up. Most cases
 * write a text to a temporary file, have it loaded and query it by root, key and name; two hand
 * text straight to the parser. The loaded content is cached for the process, so a test that
 * changes the file or the environment afterwards must call Registry_Reload before it can see the
 * change. Malformed lines are expected to cost only their own value or section, and a missing file
 * reads as an empty registry.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/registry.h"
#include "platform/registry_parse.h"
#include "tests/support/registry_file.h"

using namespace kavo::platform;
using kavo::test::RegistryFile;

namespace {

// The blank line after the signature is part of the constant, so a body can start directly with
// its first section.
constexpr const char *kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// One row of the table: a complete file and a single query on it. A text that should yield two
// values takes two rows, as the unterminated text and the line after it do.
struct Expectation {
    const char *what;
    std::string text;  // the whole file
    RegistryRoot root;
    const char *key;
    const char *name;
    std::optional<RegistryValue> value;  // nullopt: the value must be missing
};

// Builds the stored form of a text: its bytes and one closing zero. Empty text is thus one zero
// byte, which differs from an empty hex value with no bytes at all.
RegistryValue Text(const std::string &s) {
    RegistryValue v{RegistryType::String, {s.begin(), s.end()}};
    v.data.push_back(0);
    return v;
}
// Stores the number lowest byte first, whatever the byte order of the machine: 0xC0A80105 becomes
// 05 01 A8 C0.
RegistryValue Dword(uint32_t n) {
    return {RegistryType::Dword, {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}};
}
RegistryValue Bytes(std::vector<uint8_t> b) { return {RegistryType::Binary, std::move(b)}; }

std::string Reg(const std::string &body) { return kHeader + body; }

const RegistryRoot HKLM = RegistryRoot::LocalMachine;
const RegistryRoot HKCU = RegistryRoot::CurrentUser;

// Lists the rules of the format by example. Fewer than eight dword digits are accepted, as in
// dword:2, but nine are refused. A broken value is missing altogether, not cut short: hex:01,2g
// leaves nothing of the 01. An unclosed section line also ends the section before it, so the
// values that follow belong to no key.
std::vector<Expectation> Cases() {
    // clang-format off
    return {
        {"plain text", Reg("[HKEY_LOCAL_MACHINE\\A\\B]\r\n\"Name\"=\"value\"\r\n"), HKLM, "A\\B", "Name", Text("value")},
        {"escapes in text", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"C:\\\\x \\\"q\\\"\"\n"), HKLM, "A", "N", Text("C:\\x \"q\"")},
        {"escaped quote in the name", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"a\\\"b\"=\"v\"\n"), HKLM, "A", "a\"b", Text("v")},
        {"equals sign inside text", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"x=hex:01\\\\\"\n\"M\"=\"after\"\n"), HKLM, "A", "M", Text("after")},
        {"empty text", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"\"\n"), HKLM, "A", "N", Text("")},
        {"dword", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=dword:0000007f\n"), HKCU, "A", "N", Dword(0x7f)},
        {"dword upper-case digits", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=dword:C0A80105\n"), HKCU, "A", "N", Dword(0xC0A80105)},
        {"dword too long is skipped", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=dword:000000001\n"), HKCU, "A", "N", std::nullopt},
        {"dword not hex is skipped", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=dword:0000zz01\n"), HKCU, "A", "N", std::nullopt},
        {"hex bytes", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=hex:01,02,ff\n"), HKCU, "A", "N", Bytes({1, 2, 0xff})},
        {"hex continued over lines", Reg("[HKEY_CURRENT_USER\\A]\r\n\"N\"=hex:01,02,\\\r\n  03,04,\\\r\n  05\r\n\"M\"=dword:1\r\n"), HKCU, "A", "N", Bytes({1, 2, 3, 4, 5})},
        {"value after a continued hex", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=hex:01,\\\n  02\n\"M\"=dword:1\n"), HKCU, "A", "M", Dword(1)},
        {"empty hex", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=hex:\n"), HKCU, "A", "N", Bytes({})},
        {"hex(4) is a dword", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=hex(4):05,00,00,00\n"), HKCU, "A", "N", Dword(5)},
        {"hex(2) stays binary", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=hex(2):41,00\n"), HKCU, "A", "N", Bytes({0x41, 0})},
        {"bad hex byte skips the value", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=hex:01,2g\n"), HKCU, "A", "N", std::nullopt},
        {"default value", Reg("[HKEY_LOCAL_MACHINE\\A]\n@=\"dflt\"\n"), HKLM, "A", "", Text("dflt")},
        {"case-blind key and name", Reg("[hkey_local_machine\\SoFtWaRe\\X]\n\"CurrentVersion\"=\"6.1\"\n"), HKLM, "software\\x", "CURRENTVERSION", Text("6.1")},
        {"comment lines", Reg("; comment\n[HKEY_LOCAL_MACHINE\\A]\n; \"N\"=\"no\"\n\"M\"=\"yes\"\n"), HKLM, "A", "N", std::nullopt},
        {"spaces around the equals sign", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\" = \"v\"\n"), HKLM, "A", "N", Text("v")},
        {"unterminated text is skipped", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"open\n\"M\"=\"ok\"\n"), HKLM, "A", "N", std::nullopt},
        {"line after a bad one is kept", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"open\n\"M\"=\"ok\"\n"), HKLM, "A", "M", Text("ok")},
        {"garbage after the text is skipped", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"v\" junk\n"), HKLM, "A", "N", std::nullopt},
        {"unknown type is skipped", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=qword:1\n"), HKLM, "A", "N", std::nullopt},
        {"later value wins", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"1\"\n[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"2\"\n"), HKLM, "A", "N", Text("2")},
        {"value removed with -", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"1\"\n\"N\"=-\n"), HKLM, "A", "N", std::nullopt},
        {"values before any section are ignored", Reg("\"N\"=\"1\"\n[HKEY_LOCAL_MACHINE\\A]\n"), HKLM, "A", "N", std::nullopt},
        {"other roots are ignored", Reg("[HKEY_CLASSES_ROOT\\A]\n\"N\"=\"1\"\n"), HKLM, "A", "N", std::nullopt},
        {"roots do not mix", Reg("[HKEY_CURRENT_USER\\A]\n\"N\"=\"1\"\n"), HKLM, "A", "N", std::nullopt},
        {"unclosed section drops its values", Reg("[HKEY_LOCAL_MACHINE\\A]\n[HKEY_LOCAL_MACHINE\\A\n\"N\"=\"1\"\n"), HKLM, "A", "N", std::nullopt},
        {"REGEDIT4 header", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"v\"\n", HKLM, "A", "N", Text("v")},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=\"v\"\n"), HKLM, "A", "N", Text("v")},
        {"no final line end", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=dword:2"), HKLM, "A", "N", Dword(2)},
        {"continuation at the end of the file", Reg("[HKEY_LOCAL_MACHINE\\A]\n\"N\"=hex:01,\\"), HKLM, "A", "N", Bytes({1})},
    };
    // clang-format on
}

TEST(RegistryParse, TableOfSnippets) {
    for (const auto &c : Cases()) {
        SCOPED_TRACE(c.what);
        RegistryFile file;
        kavo::test::WriteFile(file.path(), c.text);
        // The file was replaced after the RegistryFile object was made, so without a reload the
        // query could answer from content loaded earlier.
        Registry_Reload();
        auto got = Registry_Query(c.root, c.key, c.name);
        // Must be an ASSERT: it stops the test when only one side has a value, and so the reads
        // through c.value below are valid.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (got) {
            EXPECT_EQ(got->type, c.value->type);
            EXPECT_EQ(got->data, c.value->data);
        }
    }
}

// Puts the little-endian byte-order mark in front and a zero byte after each character. This is
// right for ASCII alone, since other characters would need a real conversion.
std::string Utf16Le(const std::string &ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(RegistryParse, ReadsWindowsUtf16Export) {
    auto data = Registry_ParseText(
        Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"N\"=\"v\"\r\n"));
    // The parsed map is keyed by lower-case names with the root spelled out in front. Index access
    // adds an empty entry for a missing key, so a parse that failed shows up as differing data.
    // The text is held as one byte per character, not as the two it had in the file.
    EXPECT_EQ(data.values["hkey_current_user\\k"]["n"].data, (std::vector<uint8_t>{'v', 0}));
}

TEST(RegistryParse, NeverFailsOnArbitraryBytes) {
    std::string junk;
    // 7919 is odd, so the products run through all 256 byte values before they repeat, sixteen
    // times over the 4096 bytes.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
    // The tails end the input in the middle of a section, a name, a continued hex value or a
    // deletion, where a parser could run past the end. No result is compared.
    for (const char *tail : {"", "[", "\"", "\"a\"=hex:\\", "@", "[-HKLM\\"})
        EXPECT_NO_FATAL_FAILURE(Registry_ParseText(junk + tail));
}

TEST(Registry, KeysExistWithTheirParentsOnly) {
    RegistryFile file("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Calendar\\Windows Calendar]\n");
    EXPECT_TRUE(Registry_KeyExists(HKLM, "SOFTWARE\\Clients\\Calendar\\Windows Calendar"));
    EXPECT_TRUE(Registry_KeyExists(HKLM, "software\\clients\\calendar\\windows calendar"));
    // The file names only the deepest key, yet each key above it exists too.
    EXPECT_TRUE(Registry_KeyExists(HKLM, "SOFTWARE\\Clients"));
    // Keys match by whole path components, so the beginning of "Windows Calendar" is no key.
    EXPECT_FALSE(Registry_KeyExists(HKLM, "SOFTWARE\\Clients\\Calendar\\Windows"));
    EXPECT_FALSE(Registry_KeyExists(HKCU, "SOFTWARE\\Clients"));
}

// The deletion comes last in the file and acts on what was read before it. It takes the key, its
// values and its subkeys, but leaves the parent, which exists only because the deleted key once
// named it.
TEST(Registry, DeletedSectionRemovesTheKeyTree) {
    RegistryFile file(
        "[HKEY_LOCAL_MACHINE\\A\\B]\n\"N\"=\"1\"\n[HKEY_LOCAL_MACHINE\\A\\B\\C]\n[-HKEY_LOCAL_MACHINE\\A\\B]\n");
    EXPECT_FALSE(Registry_KeyExists(HKLM, "A\\B"));
    EXPECT_FALSE(Registry_KeyExists(HKLM, "A\\B\\C"));
    EXPECT_TRUE(Registry_KeyExists(HKLM, "A"));
    EXPECT_FALSE(Registry_Query(HKLM, "A\\B", "N"));
}

TEST(Registry, MissingFileIsAnEmptyRegistry) {
    RegistryFile file;
    // The object's own file exists, so the variable is pointed at a path beside it that does not.
    setenv("KAVO_REGISTRY", (file.path() + ".absent").c_str(), 1);
    Registry_Reload();
    EXPECT_FALSE(Registry_KeyExists(HKLM, "SOFTWARE"));
    EXPECT_FALSE(Registry_QueryText(HKLM, "SOFTWARE", "x"));
}

TEST(Registry, CachedUntilReload) {
    RegistryFile file("[HKEY_CURRENT_USER\\K]\n\"N\"=\"old\"\n");
    EXPECT_EQ(Registry_QueryText(HKCU, "K", "N"), "old");
    // Changes the file behind the cache. The next query still answers "old", which shows that
    // queries do not look at the file again.
    kavo::test::WriteFile(file.path(), kavo::test::RegistryText("[HKEY_CURRENT_USER\\K]\n\"N\"=\"new\"\n"));
    EXPECT_EQ(Registry_QueryText(HKCU, "K", "N"), "old");
    Registry_Reload();
    EXPECT_EQ(Registry_QueryText(HKCU, "K", "N"), "new");
}

TEST(Registry, TypedQueriesRefuseOtherTypes) {
    RegistryFile file("[HKEY_CURRENT_USER\\K]\n\"T\"=\"7\"\n\"D\"=dword:7\n\"B\"=hex:07\n");
    EXPECT_EQ(Registry_QueryText(HKCU, "K", "T"), "7");
    EXPECT_FALSE(Registry_QueryText(HKCU, "K", "D"));
    EXPECT_EQ(Registry_QueryDword(HKCU, "K", "D"), 7u);
    EXPECT_FALSE(Registry_QueryDword(HKCU, "K", "T"));
    // A single hex byte stays binary and is not widened to a number, although its value would fit.
    EXPECT_FALSE(Registry_QueryDword(HKCU, "K", "B"));
}

TEST(Registry, DefaultPathFollowsXdgConfigHome) {
    kavo::test::TempDir dir;
    std::string folder = dir.path() + "/kavo";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    kavo::test::WriteFile(folder + "/registry.reg",
                          kavo::test::RegistryText("[HKEY_CURRENT_USER\\K]\n\"N\"=\"xdg\"\n"));
    RegistryFile restore;  // brings KAVO_REGISTRY back afterwards
    // The default path is used only when this variable does not name a file, so it has to go
    // before the reload.
    unsetenv("KAVO_REGISTRY");
    const char *old_config = getenv("XDG_CONFIG_HOME");
    // Copied because setenv may make the pointer returned by getenv invalid. Afterwards old_config
    // serves only to tell whether the variable was set.
    std::string saved = old_config ? old_config : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    Registry_Reload();
    EXPECT_EQ(Registry_QueryText(HKCU, "K", "N"), "xdg");
    // A variable that was unset before is removed again rather than left empty, as the two can
    // mean different things to a reader.
    if (old_config)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
