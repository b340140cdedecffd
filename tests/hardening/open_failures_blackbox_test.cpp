// Opening the store on calendars the user may not write or read, seen
// through the plug-in loaded in a forked child as a host loads it: a
// calendar that can be read but not written is listed and read, and only a
// commit of a change fails, naming the reason; an open that fails says the
// system's reason and writes nothing. Under root the child runs as nobody
// once the plug-in is loaded, so that permissions hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/system.h"
#include "tests/support/host_records.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using kavo::test::OwnedHostRecord;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;
constexpr uid_t kNobody = 65534;

const char kCalendar[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Open//EN\r\n"
    "BEGIN:VEVENT\r\nUID:first\r\nSUMMARY:First\r\nDTSTART:20261224T090000\r\nEND:VEVENT\r\n"
    "BEGIN:VTODO\r\nUID:second\r\nSUMMARY:Second\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";

bool AsNobody() { return geteuid() == 0; }

class OpenFailures : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path() + "/home";
        fs::create_directories(root_);
        setenv("LOCALAPPDATA", root_.c_str(), 1);
        setenv("HOME", root_.c_str(), 1);
        setenv("KAVO_REGISTRY", (root_ + "/registry.reg").c_str(), 1);  // missing: empty
        setenv("TZ", "UTC", 1);
        folder_ = root_ + "/Microsoft/Windows Calendar/Calendars";
        const std::string account = AsNobody() ? "nobody" : kavo::platform::System_AccountName();
        calendar_ = folder_ + "/" + account + "'s Calendar.ics";
    }
    void TearDown() override {
        for (const std::string &path : {root_, folder_, calendar_}) chmod(path.c_str(), 0700);
        unsetenv("LOCALAPPDATA");
        unsetenv("OPENSSL_CONF");
    }

    void PutCalendar(const std::string &bytes) const {
        fs::create_directories(folder_);
        ASSERT_TRUE(kavo::test::WriteFile(calendar_, bytes));
    }
    // Hands the tree to nobody when running as root.
    void GiveAway() const {
        if (!AsNobody()) return;
        chown(dir_.path().c_str(), kNobody, kNobody);
        for (const auto &entry : fs::recursive_directory_iterator(dir_.path()))
            lchown(entry.path().c_str(), kNobody, kNobody);
    }

    // Runs body on the loaded plug-in's table in a child (as nobody under
    // root); its exit status, with what it wrote to the standard error
    // stream in *messages.
    int InChild(const std::function<int(const tKAVO_StoreInterface &)> &body, std::string *messages) const {
        const std::string said = dir_.path() + "/stderr.txt";
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(err, 2);
            kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
            if (!plugin.ok()) _exit(120);
            if (AsNobody() && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(121);
            _exit(body(plugin.table()));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        *messages = kavo::test::ReadFile(said);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    kavo::test::TempDir dir_;
    std::string root_, folder_, calendar_;
};

// Open, count, read an item, add one: the result codes as a number each.
int ListReadAndAdd(const tKAVO_StoreInterface &t) {
    if (uint32_t rc = t.Open(kCal); rc != KAVO_OK) return 10 + static_cast<int>(rc);
    uint32_t count = 0;
    if (t.GetObjectCount(kCal, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, &count) != KAVO_OK || count != 2) return 2;
    char id[KAVO_OBJECT_ID_SIZE] = "";
    if (t.GetFirstObjectId(kCal, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, id) != KAVO_OK || std::strcmp(id, "first") != 0)
        return 3;
    OwnedHostRecord read;
    if (t.GetObjectById(kCal, "second", read.get()) != KAVO_OK || kavo::test::SlotText(read.rec(), 9) != "Second")
        return 4;
    OwnedHostRecord added;
    kavo::test::FillHostEvent(added, "not saved");
    if (t.AddObject(kCal, added.get(), nullptr, nullptr) != KAVO_OK) return 5;
    return t.Close(kCal) == KAVO_ERR_FAILED ? 0 : 6;
}

TEST_F(OpenFailures, AReadOnlyCalendarIsListedAndReadAndOnlyItsCommitFails) {
    // A read-only file in a folder that allows new files, and one in a
    // folder that does not.
    for (const mode_t folder_mode : {mode_t{0755}, mode_t{0555}}) {
        SCOPED_TRACE(folder_mode);
        PutCalendar(kCalendar);
        GiveAway();
        ASSERT_EQ(chmod(calendar_.c_str(), 0444), 0);
        ASSERT_EQ(chmod(folder_.c_str(), folder_mode), 0);

        std::string messages;
        // Reading alone changes nothing, and the close succeeds.
        EXPECT_EQ(InChild(
                      [](const tKAVO_StoreInterface &t) {
                          uint32_t count = 0;
                          if (t.Open(kCal) != KAVO_OK) return 1;
                          if (t.GetObjectCount(kCal, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, &count) != KAVO_OK) return 2;
                          return count == 2 && t.Close(kCal) == KAVO_OK ? 0 : 3;
                      },
                      &messages),
                  0)
            << messages;
        EXPECT_EQ(messages, "");
        EXPECT_EQ(InChild(ListReadAndAdd, &messages), 0) << messages;
        EXPECT_NE(messages.find("kavo: calendar file '" + calendar_ +
                                "' not saved: the file cannot be written: Permission denied\n"),
                  std::string::npos)
            << messages;
        EXPECT_EQ(kavo::test::ReadFile(calendar_), kCalendar);
        chmod(folder_.c_str(), 0755);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
            << "no temporary or lock file left";
        chmod(calendar_.c_str(), 0644);
    }
}

TEST_F(OpenFailures, AnOpenThatFailsGivesTheSystemsReason) {
    const std::string calendar = calendar_;
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::string said;
    };
    const Case cases[] = {
        {"an unreadable file",
         [&] {
             PutCalendar(kCalendar);
             GiveAway();
             chmod(calendar_.c_str(), 0);
         },
         "not opened: Permission denied\n"},
        {"a folder that cannot be made",
         [&] {
             GiveAway();
             chmod(root_.c_str(), 0555);
         },
         "not opened: the folder '" + folder_ + "' cannot be made: Permission denied\n"},
        {"a file libical rejects",
         [&] {
             PutCalendar("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VCALENDAR\r\n");
             GiveAway();
         },
         "not opened: its text cannot be read as iCalendar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (AsNobody() || std::string(c.name) == "a file libical rejects") {
            c.arrange();
            std::string messages;
            EXPECT_EQ(InChild([](const tKAVO_StoreInterface &t) { return static_cast<int>(t.Open(kCal)); }, &messages),
                      static_cast<int>(KAVO_ERR_STORE_OPEN_FAILED));
            EXPECT_NE(messages.find("kavo: calendar file '" + calendar + "' " + c.said), std::string::npos) << messages;
        }
        TearDown();
        fs::remove_all(root_);
        fs::create_directories(root_);
        setenv("LOCALAPPDATA", root_.c_str(), 1);
    }
}

TEST_F(OpenFailures, AnOpenThatFailsAfterMakingAnEmptyCalendarWritesNothing) {
    // A crypto library configured with no provider of SHA-1: the open fails
    // after it has made the empty calendar of a missing file.
    const std::string conf = dir_.path() + "/openssl.cnf";
    ASSERT_TRUE(kavo::test::WriteFile(conf,
                                      "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
                                      "[provider_sect]\nnull = null_sect\n[null_sect]\nactivate = 1\n"));
    fs::create_directories(folder_);
    GiveAway();
    std::string messages;
    const int status = InChild(
        [&conf](const tKAVO_StoreInterface &t) {
            setenv("OPENSSL_CONF", conf.c_str(), 1);
            const uint32_t opened = t.Open(kCal);
            t.Close(kCal);
            return static_cast<int>(opened);
        },
        &messages);
    EXPECT_EQ(status, static_cast<int>(KAVO_ERR_STORE_OPEN_FAILED)) << messages;
    EXPECT_NE(messages.find("not opened: the crypto library provides no SHA-1"), std::string::npos) << messages;
    EXPECT_EQ(kavo::test::ReadFile(calendar_), "") << "no calendar written";
}

}  // namespace
