// kavo-host: a reference host for the calendar store plug-in. Loads the
// plug-in with dlopen and drives its operation table from the command line;
// items travel as vCalendar 1.0 text.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/kavo-host/commands.h"
#include "host/kavo-host/demo.h"
#include "common/trace.h"
#include "host/kavo-host/plugin_path.h"
#include "host/kavo-host/registry_file.h"
#include "host/kavo-host/text_util.h"
#include "host/plugin/plugin_loader.h"

namespace {

// The text repeats rules that the code below enforces: the options read by Parse, the pairings in
// Allows, the operand counts in main and the exit codes of commands.h. A change to one of these
// needs the same change here.
const char kUsage[] =
    "usage: kavo-host [--plugin PATH] COMMAND [ARGS]\n"
    "       kavo-host --help | --version\n"
    "\n"
    "commands:\n"
    "  info [--json]                 store answers (and why present is yes or no),\n"
    "                                calendar file, registry file, number of events\n"
    "                                and tasks\n"
    "  list [--events|--tasks] [--json]\n"
    "                                every item as vCalendar 1.0\n"
    "  get ID [--json]               one item as vCalendar 1.0\n"
    "  find FILE.vcs [--strict]      identifier of the item each record describes\n"
    "  add FILE.vcs|- ... [--sync DIR] [--strict] [--force]\n"
    "                                add the records of the files (- is standard\n"
    "                                input), except those whose start and summary\n"
    "                                an item of the calendar already has\n"
    "  modify ID FILE.vcs [--sync DIR] [--strict]\n"
    "                                replace an item by the one record of the file\n"
    "  delete ID [--sync DIR]        delete an item\n"
    "  sync DIR [--anchor N | --since TIMESTAMP | --all] [--events|--tasks] [--json]\n"
    "                                a synchronisation round: database id, current\n"
    "                                anchor, every change after the anchor that the\n"
    "                                last sync in DIR remembered (the whole log the\n"
    "                                first time); remembers the current anchor\n"
    "  demo [--keep DIR]             the whole road on a sample calendar in a fresh\n"
    "                                LOCALAPPDATA (DIR, which must be new or empty)\n"
    "\n"
    "options:\n"
    "  --plugin PATH   the plug-in to load (default: $KAVO_PLUGIN, else the plug-in\n"
    "                  installed with this program)\n"
    "  --json          the report as one JSON document on standard output\n"
    "  --events, --tasks\n"
    "                  only events, or only tasks (both: every item)\n"
    "  --sync DIR      run the change inside a change-tracking session in DIR (made,\n"
    "                  private to you, when missing); prints \"anchor before: N STAMP\"\n"
    "                  and, after each change, \"anchor: N STAMP\"\n"
    "  --strict        refuse a .vcs file with a line that cannot be read; without it\n"
    "                  such lines are repaired or skipped, each reported\n"
    "  --force         add every record, also when an item has its start and summary\n"
    "  --anchor N      report the changes after the change-log entry numbered N\n"
    "  --since TIMESTAMP\n"
    "                  report the changes made after a moment: YYYYMMDD or\n"
    "                  YYYYMMDDTHHMMSS, local time, or with a final Z for UTC\n"
    "  --all           report the whole change log\n"
    "  --help          this text\n"
    "  --version       the version of kavo-host\n"
    "\n"
    "The sync report: \"database id: ID\", \"current anchor: N STAMP\", \"changes\n"
    "after anchor N STAMP:\" (with \"(remembered)\" when it came from DIR), one line\n"
    "per change, \"M N STAMP ID\" (added or changed, followed by the item as\n"
    "vCalendar 1.0) or \"H N STAMP ID\" (deleted), and last \"N changes\". A STAMP\n"
    "\"-\" is empty.\n"
    "\n"
    "Files: the calendar\n"
    "  $LOCALAPPDATA/Microsoft/Windows Calendar/Calendars/<user>'s Calendar.ics;\n"
    "the registry $KAVO_REGISTRY, else\n"
    "  ${XDG_CONFIG_HOME:-~/.config}/kavo/registry.reg;\n"
    "in DIR the plug-in's wincal_cal_*.log and kavo-host.anchor.\n"
    "\n"
    "Exit status: 0 on success, 1 when the plug-in reports a failure (its result\n"
    "code is named), 2 for a bad command line or an unreadable or malformed file,\n"
    "3 when sync finds that a full synchronisation is due (the change log was cut\n"
    "after the anchor, or the anchor lies beyond it). Details: man kavo-host.\n";

// The command line after parsing. Parse fills it without knowing which command was given, as
// options may stand before or after the command; main then checks that the options and the command
// fit together.
struct Options {
    std::string plugin;
    std::string sync_dir;
    std::string keep_dir;
    uint8_t mask = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;
    // Tells a mask chosen by the user from the default one. Parse needs it to combine --events
    // with --tasks, and Allows to refuse either for commands that do not filter.
    bool kinds_given = false;
    // Set by --anchor, --since and --all alike, so that a second one of them, even the same one
    // again, is refused.
    bool have_anchor = false;
    bool strict = false;
    bool json = false;
    bool force = false;
    // Its from stays empty when no starting option is given, which lets RunSync use the remembered
    // anchor.
    kavohost::SyncStart start;
    std::vector<std::string> words;  // command and its operands
};

// Returns the status as well as printing, so that callers can write return UsageError(...) in one
// step.
int UsageError(const std::string &message) {
    std::cerr << "kavo-host: " << message << "\n(kavo-host --help lists the commands)\n";
    return kavohost::kExitUsage;
}

// Returns -1 when parsing succeeded, else the exit status.
int Parse(int argc, char **argv, Options &o) {
    // Reads from left to right and stops at the first error or at --help or --version. So "--help
    // --bogus" prints the help with status 0, while "--bogus --help" is a usage error.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as an option or operand. The value may itself begin with a dash. At the
        // end of the line it returns false and leaves into as it was.
        auto value = [&](std::string &into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return kavohost::kExitOk;
        } else if (arg == "--version") {
            // The strings are joined at compile time, so KAVO_VERSION must be a string literal.
            std::cout << "kavo-host " KAVO_VERSION "\n";
            return kavohost::kExitOk;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--plugin") {
            if (!value(o.plugin)) return UsageError("--plugin needs a path");
        } else if (arg == "--sync") {
            // An empty directory is refused because Allows and RunAdd take an empty sync_dir to
            // mean that --sync was not given.
            if (!value(o.sync_dir) || o.sync_dir.empty()) return UsageError("--sync needs a directory");
        } else if (arg == "--keep") {
            if (!value(o.keep_dir) || o.keep_dir.empty()) return UsageError("--keep needs a directory");
        } else if (arg == "--events" || arg == "--tasks") {
            uint8_t bit = arg == "--events" ? KAVO_KINDS_EVENTS : KAVO_KINDS_TASKS;
            // The first kind replaces the default mask and a later one is added to it. With
            // --events alone the mask is KAVO_KINDS_EVENTS; when --tasks follows, it holds both
            // bits again. Adding to the default from the start would never narrow anything.
            o.mask = o.kinds_given ? static_cast<uint8_t>(o.mask | bit) : bit;
            o.kinds_given = true;
        } else if (arg == "--anchor") {
            std::string n;
            if (o.have_anchor) return UsageError("give one of --anchor, --since and --all, once");
            // The number is written straight into the anchor; its time stamp stays empty.
            if (!value(n) || !kavohost::ParseUint32(n, o.start.anchor.number))
                return UsageError("--anchor needs a number from 0 to 4294967295");
            o.have_anchor = true;
            o.start.from = arg;
        } else if (arg == "--since") {
            std::string ts;
            if (o.have_anchor) return UsageError("give one of --anchor, --since and --all, once");
            if (!value(ts) || !kavohost::IsTimeStamp(ts))
                return UsageError(
                    "--since needs a time stamp such as 20261222T090000Z (UTC), 20261222T090000 "
                    "(local time) or 20261222");
            // Copies the terminator too: 20261222T090000Z has 16 characters, so 17 bytes are
            // written. The length is not compared with the field here, so the copy relies on
            // IsTimeStamp accepting nothing longer than the field can hold.
            std::memcpy(o.start.anchor.timestamp, ts.c_str(), ts.size() + 1);
            o.have_anchor = true;
            o.start.from = arg;
        } else if (arg == "--all") {
            // The anchor itself stays zeroed. Setting from is what matters, as it keeps RunSync
            // from using the remembered anchor.
            if (o.have_anchor) return UsageError("give one of --anchor, --since and --all, once");
            o.have_anchor = true;
            o.start.from = arg;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return UsageError("unknown option " + arg);
        } else {
            o.words.push_back(arg);
        }
    }
    // Cannot be mistaken for an exit status, as kExitOk is 0 and the others are positive.
    return -1;
}

// Which options each command accepts, beyond --plugin.
bool Allows(const std::string &command, const Options &o) {
    // Each test below refuses one option for the commands that would ignore it, so the user learns
    // of a misplaced option. A new option needs a line here, or every command will accept it
    // silently.
    bool kinds = command == "list" || command == "sync";
    bool sync = command == "add" || command == "modify" || command == "delete";
    if (o.kinds_given && !kinds) return false;
    if (!o.sync_dir.empty() && !sync) return false;
    if (o.have_anchor && command != "sync") return false;
    if (!o.keep_dir.empty() && command != "demo") return false;
    if (o.strict && command != "add" && command != "modify" && command != "find") return false;
    if (o.json && command != "info" && command != "list" && command != "get" && command != "sync") return false;
    if (o.force && command != "add") return false;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    // The plug-in's value getter, linked here for --json, sends no trace
    // datagrams of kavo-host's own.
    TRACE_Level = 0;
    Options o;
    // --help and --version also end the program here, with status 0.
    if (int status = Parse(argc, argv, o); status >= 0) return status;
    if (o.words.empty()) return UsageError("no command given");
    const std::string command = o.words[0];
    // The operand count of a command, not counting its name. With more set, the count is a
    // minimum.
    struct Arity {
        const char *name;
        size_t operands;
        bool more = false;
    };
    // The last return of main runs the demo for any name listed here that has no line of its own
    // there, so a new command must be added in both places.
    static const Arity kCommands[] = {{"info", 0},   {"list", 0},   {"get", 1},  {"find", 1}, {"add", 1, true},
                                      {"modify", 2}, {"delete", 1}, {"sync", 1}, {"demo", 0}};
    const Arity *known = nullptr;
    for (const Arity &a : kCommands)
        if (command == a.name) known = &a;
    if (!known) return UsageError("unknown command " + command);
    const size_t operands = o.words.size() - 1;
    // "get" with two identifiers is refused, while "add" takes one file or any larger number and
    // fails only with none.
    if (known->more ? operands < known->operands : operands != known->operands)
        return UsageError(command + " takes " + std::to_string(known->operands) + (known->more ? " or more" : "") +
                          " operand(s)");
    // A second "-" would find the stream already read to its end. The first word is skipped
    // because it is the command.
    if (std::count(o.words.begin() + 1, o.words.end(), "-") > 1)
        return UsageError("standard input (-) can be read once");
    // The whole command line is checked before the plug-in is loaded, so a mistake in it gives
    // status 2 even where no plug-in can be found.
    if (!Allows(command, o)) return UsageError("an option given does not apply to " + command);
    // Parse lets an empty operand through, for instance from an unset shell variable in quotes.
    if (command == "sync" && o.words[1].empty()) return UsageError("sync needs a directory");

    // Declared in main's own scope because t below refers to its table, which every command uses
    // until it returns.
    kavohost::Plugin plugin;
    std::string error;
    kavohost::PluginChoice choice = kavohost::ChoosePlugin(o.plugin);
    if (!plugin.Load(choice.path, error)) {
        // The advice depends on where the path came from: a default that fails calls for a path,
        // while a path that the user gave should be checked at the option or variable named in
        // how.
        std::cerr << "kavo-host: " << error << "\n("
                  << (choice.how == "default" ? "give the plug-in's path with --plugin PATH or in KAVO_PLUGIN"
                                              : "check the path given in " + choice.how)
                  << ")\n";
        return kavohost::kExitFailed;
    }
    const tKAVO_StoreInterface &t = plugin.Table();
    kavohost::Io io{std::cout, std::cerr};
    // Goes to the error stream, so that a report made with --json stays one document on standard
    // output.
    kavohost::WarnAboutNamedRegistry(io.err);
    const auto &w = o.words;
    if (command == "info") return kavohost::RunInfo(t, o.json, io);
    if (command == "list") return kavohost::RunList(t, o.mask, o.json, io);
    if (command == "get") return kavohost::RunGet(t, w[1], o.json, io);
    if (command == "find") return kavohost::RunFind(t, w[1], o.strict, io);
    // The braces build a new vector of the operands without the command name. The last parameter
    // is left out, so the new identifier is not handed back.
    if (command == "add") return kavohost::RunAdd(t, {w.begin() + 1, w.end()}, o.sync_dir, o.strict, o.force, io);
    if (command == "modify") return kavohost::RunModify(t, w[1], w[2], o.sync_dir, o.strict, io);
    if (command == "delete") return kavohost::RunDelete(t, w[1], o.sync_dir, io);
    if (command == "sync") return kavohost::RunSync(t, w[1], o.start, o.mask, o.json, io);
    // Only "demo" can get this far, as unknown names were refused above.
    return kavohost::RunDemo(t, o.keep_dir, io);
}
