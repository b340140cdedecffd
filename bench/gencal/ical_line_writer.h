// Writes iCalendar content lines the way a calendar program stores them:
// text values escaped, lines folded at 75 octets (never inside a UTF-8
// sequence), every line ended by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace kavo::bench {

class IcalLineWriter {
public:
    // Appends "name:value" with value written exactly as given.
    void Line(std::string_view name, std::string_view value);
    // Appends "name:value" with value escaped as iCalendar TEXT.
    void TextLine(std::string_view name, std::string_view text);

    const std::string &Bytes() const { return out_; }
    std::string TakeBytes() { return std::move(out_); }

private:
    void Folded(std::string_view logical_line);

    std::string out_;
};

// Escapes backslash, semicolon, comma and line feed for a TEXT value.
std::string EscapeIcalText(std::string_view text);

}  // namespace kavo::bench
