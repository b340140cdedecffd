/*
 * Checks the facts the platform code reports about its host: version, locale and code page from
 * the registry, expanded paths, the account name, folder creation and the file of a loaded
 * library. Registry tests keep a RegistryFile alive while they query, and expansion tests keep
 * ScopedEnv objects alive, so each sees only the settings it made. Defaults are checked both with
 * the settings absent and with malformed ones. The environment belongs to the whole process, so
 * the scoped changes must be undone before another test relies on it.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <filesystem>
#include <optional>

#include "platform/loaded_library.h"
#include "platform/system.h"
#include "tests/support/registry_file.h"

using namespace kavo::platform;
using kavo::test::RegistryFile;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        // Copied into a string before the change below, since setenv may overwrite or free what
        // getenv returned.
        if (const char *old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty old_ means that the variable did not exist, which is not the same as an empty
    // value. Objects for the same name must end in reverse order of creation, as nested scopes do.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char *name_;
    std::optional<std::string> old_;
};

// Left open at the end: each use adds the last key name and the closing bracket.
const std::string kNls = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\";
const std::string kVersion = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n";

TEST(SystemFacts, DefaultsWithoutRegistry) {
    RegistryFile file;
    SystemVersion v = System_Version();
    EXPECT_EQ(v.major, 6u);
    EXPECT_EQ(v.minor, 0u);
    EXPECT_TRUE(v.nt_family);
    EXPECT_EQ(System_DefaultLocale(), 0x0409u);
    EXPECT_EQ(System_AnsiCodePage(), 1252u);
}

TEST(SystemFacts, ReadFromRegistry) {
    RegistryFile file(kVersion + "\"CurrentVersion\"=\"5.1\"\n" + kNls + "Language]\n\"Default\"=\"0411\"\n" + kNls +
                      "CodePage]\n\"ACP\"=\"932\"\n");
    EXPECT_EQ(System_Version().major, 5u);
    EXPECT_EQ(System_Version().minor, 1u);
    // The locale text is read as hexadecimal and the code page below as decimal, so "0411" is
    // 0x0411 but "932" is 932.
    EXPECT_EQ(System_DefaultLocale(), 0x0411u);
    EXPECT_EQ(System_AnsiCodePage(), 932u);
}

TEST(SystemFacts, MalformedValuesKeepTheDefaults) {
    for (const char *bad : {"six", "6.x", "", "6.", ".1"}) {
        SCOPED_TRACE(bad);
        // The added z spoils the locale even where the version text is empty, so each round has a
        // malformed value for it.
        RegistryFile file(kVersion + "\"CurrentVersion\"=\"" + bad + "\"\n" + kNls + "Language]\n\"Default\"=\"" + bad +
                          "z\"\n" + kNls + "CodePage]\n\"ACP\"=dword:3a4\n");
        EXPECT_EQ(System_Version().major, 6u);
        EXPECT_EQ(System_DefaultLocale(), 0x0409u);
        EXPECT_EQ(System_AnsiCodePage(), 1252u);  // a DWORD is not the decimal text asked for
    }
}

// Names match in any case, and backslashes become slashes inside values and around them. An
// unknown name stays with its percent signs, but its closing sign may still open the next name: in
// the sixth row the second sign starts KAVO_TEST_VAR, which is then replaced.
TEST(Expansion, Table) {
    ScopedEnv a("KAVO_TEST_VAR", "C:\\Users\\x");
    ScopedEnv b("LOCALAPPDATA", "/data/local");
    // clang-format off
    struct Case { const char *in, *out; } cases[] = {
        {"%KAVO_TEST_VAR%", "C:/Users/x"},
        {"%kavo_test_var%\\sub", "C:/Users/x/sub"},
        {"%NO_SUCH_VAR_KAVO%\\x", "%NO_SUCH_VAR_KAVO%/x"},
        {"100% sure", "100% sure"},
        {"%%", "%%"},
        {"%NO_SUCH_VAR_KAVO%KAVO_TEST_VAR%", "%NO_SUCH_VAR_KAVOC:/Users/x"},
        {"%localappdata%\\Microsoft\\Windows Calendar", "/data/local/Microsoft/Windows Calendar"},
        {"plain", "plain"},
        {"", ""},
    };
    // clang-format on
    for (const auto &c : cases) EXPECT_EQ(System_ExpandEnvironment(c.in), c.out) << c.in;
}

TEST(Expansion, LocalAppDataFallsBackToXdgDataHome) {
    // Holds for the whole test, as a set LOCALAPPDATA would be taken before either fallback.
    ScopedEnv unset("LOCALAPPDATA", nullptr);
    {
        ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
        EXPECT_EQ(System_ExpandEnvironment("%LocalAppData%\\M"), "/xdg/data/M");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/alice");
        EXPECT_EQ(System_ExpandEnvironment("%localappdata%"), "/home/alice/.local/share");
    }
}

TEST(Account, IsTheEffectiveUser) {
    passwd *entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(System_AccountName(), entry->pw_name);
}

TEST(Folders, CreatesMissingParents) {
    kavo::test::TempDir dir;
    std::string deep = dir.path() + "/a/b/c";
    EXPECT_TRUE(System_CreateFolders(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(System_CreateFolders(deep));  // already there
    kavo::test::WriteFile(dir.path() + "/file", "x");
    // An existing path counts as success only if it is a folder.
    EXPECT_FALSE(System_CreateFolders(dir.path() + "/file"));
    EXPECT_FALSE(System_CreateFolders(dir.path() + "/file/below"));
    EXPECT_FALSE(System_CreateFolders(""));
}

}  // namespace

TEST(LoadedLibrary, NamesTheResolvedFileOfTheLibraryHoldingTheAddress) {
    // The crypto library's file, whose name begins so, links resolved or
    // not (no sanitizer stands in for this function).
    const std::string crypto = LoadedLibraryFileName(reinterpret_cast<const void *>(&EVP_sha256));
    // A search backwards from position 0 can match only at the start, so this tests the prefix and
    // leaves the version suffix open.
    EXPECT_EQ(crypto.rfind("libcrypto.so", 0), 0u) << crypto;
    EXPECT_EQ(crypto.find('/'), std::string::npos) << crypto;
    EXPECT_EQ(LoadedLibraryFileName(nullptr), "");
}
