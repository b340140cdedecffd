/*
 * Builds a private folder tree, copies the calendar into it and directs the process there through
 * environment variables. Create comes first, since it sets the paths that RestoreCalendar and
 * FreshTrackingFolder build on. Everything made lies under one root, which the destructor removes.
 */
#include "bench/host/calendar_sandbox.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>

namespace kavo::bench {

namespace fs = std::filesystem;

namespace {

std::string LoginName() {
    const passwd *entry = getpwuid(geteuid());
    return entry && entry->pw_name ? entry->pw_name : "";
}

}  // namespace

CalendarSandbox::~CalendarSandbox() {
    // The root is empty if no folder was made. The error code keeps the removal from throwing out
    // of a destructor.
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

bool CalendarSandbox::Create(const fs::path &source, std::string &error, int trace_level) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    std::string pattern = (ec ? fs::path("/tmp") : temp).string() + "/kavo-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a temporary folder";
        return false;
    }
    // Set before the steps that can fail, so the destructor also removes a half-built sandbox.
    root_ = pattern;
    source_ = source;
    const std::string login = LoginName();
    if (login.empty()) {
        error = "no login name for the effective user";
        return false;
    }
    const fs::path calendars = root_ / "Microsoft" / "Windows Calendar" / "Calendars";
    fs::create_directories(calendars, ec);
    if (ec) {
        error = "cannot make " + calendars.string() + ": " + ec.message();
        return false;
    }
    calendar_file_ = calendars / (login + "'s Calendar.ics");
    // The first copy is made like later restores, so source_ and calendar_file_ must be set by
    // now.
    if (!RestoreCalendar()) {
        error = "cannot copy " + source.string() + " to " + calendar_file_.string();
        return false;
    }
    const fs::path registry = root_ / "registry.reg";
    {
        std::ofstream out(registry);
        out << "Windows Registry Editor Version 5.00\r\n";
        if (trace_level >= 0 && trace_level <= 255) {
            char value[16];
            // Registry dword values are eight hexadecimal digits: level 16 becomes dword:00000010.
            std::snprintf(value, sizeof value, "dword:%08x", trace_level);
            out << "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Quentra\\QUENTRA Relvo Spy\\Protocol Trace "
                   "Level 1]\r\n\"OPP\"="
                << value << "\r\n";
        }
    }
    // Set last, so a failed Create leaves the environment as it was. The variables apply to the
    // whole process and outlast the sandbox.
    setenv("LOCALAPPDATA", root_.c_str(), 1);
    setenv("KAVO_REGISTRY", registry.c_str(), 1);
    setenv("TZ", "UTC", 1);
    return true;
}

bool CalendarSandbox::RestoreCalendar() {
    std::error_code ec;
    fs::copy_file(source_, calendar_file_, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::u16string CalendarSandbox::FreshTrackingFolder() {
    // The counter rises before use, so names start at tracking-1 and do not repeat within one
    // sandbox.
    const fs::path folder = root_ / ("tracking-" + std::to_string(++tracking_folders_));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    // The sandbox path is ASCII (temporary folder and a counter).
    const std::string text = folder.string() + "/";
    return std::u16string(text.begin(), text.end());
}

}  // namespace kavo::bench
