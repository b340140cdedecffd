// The text form of the calendar file: the text its line memory's places
// point into, the file form of a component, and the fixed frame around
// the components.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <libical/ical.h>

#include "plugin/text/line_memory.h"

// The fixed lines every written calendar file starts and ends with.
constexpr const char kCalendarFileHeader[] =
    "BEGIN:VCALENDAR\n"
    "METHOD:PUBLISH\n"
    "VERSION:2.0\n"
    "PRODID:-//Tarvex Corporation//Linkmere Client\n";
constexpr const char kCalendarFileFooter[] = "END:VCALENDAR\n";

// Serialised form of a component, "\n" line ends: a VCALENDAR gives only
// its children's forms; any other component its BEGIN line, its properties
// as libical serialises them, its children and its END line. Lines of the
// file that lines remembers and that became no property stand in their
// place, unfolded. (What the content hash covers below an item.)
std::string winCal_ComponentFileText(icalcomponent *component, const FileLines &lines);

// The text of the calendar file at path as the places of lines know it
// ("\n" line ends), read again; empty when the file no longer holds it
// (changed by another program, or unreadable): the places are then of no
// use, and every property is serialised.
// With bytes, they are taken (moved from) for the file's content instead of
// reading it; digest is their FileDigest when the caller has it.
std::string wincal_FileSourceText(const std::string &path, const FileLines &lines, std::string *bytes = nullptr,
                                  std::optional<uint64_t> digest = std::nullopt);

// A whole calendar file around the file text of its components: the fixed
// header, body, the fixed footer ("\n" line ends).
std::string winCal_CalendarFileText(std::string_view body);
