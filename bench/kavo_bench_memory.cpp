// kavo-bench-memory MODE ICS [--plugin SO]
//
// Peak resident memory (VmHWM) of one way of holding a calendar, one process per
// measurement, printed as one JSON line. Modes:
//   libical-empty   nothing parsed (the floor of the libical process)
//   libical         the file parsed line by line into libical's tree, kept
//   plugin-empty    the plug-in loaded and its table filled, store not open
//   plugin          the store opened on the file (and kept open)
#include <libical/ical.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/host/calendar_sandbox.h"
#include "host/plugin/plugin_loader.h"
#include "host/plugin/result_names.h"

namespace {

struct FileClose {
    void operator()(FILE *f) const { std::fclose(f); }
};

char *ReadLine(char *buffer, size_t size, void *file) {
    return std::fgets(buffer, static_cast<int>(size), static_cast<FILE *>(file));
}

// The high-water mark of this process's own memory (VmHWM). getrusage's
// ru_maxrss is not used: it keeps the peak of the process that ran exec, so
// a small probe started by a large script would report the script's size.
long PeakKilobytes() {
    std::unique_ptr<FILE, FileClose> status(std::fopen("/proc/self/status", "r"));
    char line[256];
    long kilobytes = -1;
    while (status && std::fgets(line, sizeof line, status.get()))
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) break;
    return kilobytes;
}

int Report(const std::string &mode, const std::string &outcome) {
    std::printf("{\"mode\": \"%s\", \"max_rss_kb\": %ld, \"outcome\": \"%s\"}\n", mode.c_str(), PeakKilobytes(),
                outcome.c_str());
    return 0;
}

int MeasureLibical(const std::string &calendar) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(calendar.c_str(), "r"));
    if (!file) return Report("libical", "cannot open the file");
    icalparser *parser = icalparser_new();
    icalparser_set_gen_data(parser, file.get());
    icalcomponent *root = icalparser_parse(parser, ReadLine);
    icalparser_free(parser);
    const int rc = Report("libical", root ? "ok" : "parse failed");
    if (root) icalcomponent_free(root);
    return rc;
}

int MeasurePlugin(const std::string &mode, const std::string &calendar, const std::string &plugin_path) {
    kavo::bench::CalendarSandbox sandbox;
    kavohost::Plugin plugin;
    std::string error;
    if (!sandbox.Create(calendar, error)) return Report(mode, error);
    if (!plugin.Load(plugin_path, error)) return Report(mode, error);
    if (mode == "plugin-empty") return Report(mode, "ok");
    const uint32_t opened = plugin.Table().Open(KAVO_STORE_CALENDAR);
    const int rc = Report(mode, opened == KAVO_OK ? "ok" : "winCal_Open returned " + kavohost::ResultName(opened));
    if (opened == KAVO_OK) plugin.Table().Close(KAVO_STORE_CALENDAR);
    return rc;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--plugin") == 0)) {
        std::fprintf(stderr, "usage: kavo-bench-memory MODE ICS [--plugin SO]\n");
        return 2;
    }
    const std::string mode = argv[1], calendar = argv[2];
    const std::string plugin = argc == 5 ? argv[4] : "";
    if (mode == "libical-empty") return Report(mode, "ok");
    if (mode == "libical") return MeasureLibical(calendar);
    if ((mode == "plugin" || mode == "plugin-empty") && !plugin.empty()) return MeasurePlugin(mode, calendar, plugin);
    std::fprintf(stderr, "kavo-bench-memory: unknown mode %s or no --plugin\n", mode.c_str());
    return 2;
}
