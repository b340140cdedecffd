#include "tests/support/file_components.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace kavo::test {

std::vector<std::string> UnfoldedLines(const std::string &bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    bool continued = false;
    while (at < bytes.size()) {
        // Without a final newline the search gives npos, and min turns that into the end of the
        // text.
        size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "A:1", then " 2", becomes "A:12". After an empty line nothing is continued, so a line
        // led by a blank starts an entry of its own.
        if (!lines.empty() && continued && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
            lines.back() += line.substr(1);
        else if (!line.empty())
            lines.push_back(line);
        continued = !line.empty();
        at = end + 1;
    }
    return lines;
}

std::vector<FileComponent> FileComponents(const std::string &bytes) {
    std::vector<FileComponent> components;
    std::vector<size_t> open;
    std::vector<bool> calendar;
    for (const std::string &line : UnfoldedLines(bytes)) {
        const std::string name = LineNameUpper(line);
        if (name == "BEGIN") {
            open.push_back(components.size());
            // Runs parallel to components, index for index, so calendars can collect their own
            // lines and be dropped at the end.
            calendar.push_back(strcasecmp(line.c_str(), "BEGIN:VCALENDAR") == 0);
            components.push_back({line, {}});
        } else if (name == "END") {
            // The name after END is not compared: each END closes the innermost component, and a
            // surplus one is ignored.
            if (!open.empty()) open.pop_back();
        } else if (!open.empty()) {
            components[open.back()].lines.push_back(line);
        }
    }
    std::vector<FileComponent> kept;
    for (size_t i = 0; i < components.size(); ++i)
        if (!calendar[i]) kept.push_back(std::move(components[i]));
    return kept;
}

std::string LineNameUpper(const std::string &line) {
    std::string name = line.substr(0, line.find_first_of(";:"));
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::string WithLineEnds(const std::string &text, const std::string &end) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

}  // namespace kavo::test
