/*
 * Reads an operand whole into memory, from standard input or from a path, and completes the error
 * text with what the user can do.
 */
#include "host/kavo-host/input_files.h"

#include <sys/stat.h>

#include <iostream>
#include <iterator>

#include "host/kavo-host/text_util.h"

namespace kavohost {

std::string InputName(const std::string &operand) { return operand == "-" ? "standard input" : operand; }

std::optional<std::string> ReadInput(const std::string &operand, std::string &error) {
    if (operand == "-") {
        std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            error = "cannot read standard input";
            return std::nullopt;
        }
        return text;
    }
    struct stat st {};
    // Folders are caught first to give a clearer message. A failing stat is not reported here;
    // ReadWholeFile then supplies the reason.
    if (stat(operand.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = operand + " is a folder (give a .vcs file)";
        return std::nullopt;
    }
    auto text = ReadWholeFile(operand, error);
    if (!text) error += " (give the path of a readable .vcs file)";
    return text;
}

}  // namespace kavohost
