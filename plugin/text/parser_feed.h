// The content lines libical's parser is given, cut from a text without
// libical's own line reader. That reader (icalparser_get_line over the
// string line generator) copies every character one at a time into a
// buffer of its own; the cut here gives the same lines from spans of the
// text, so the open hands libical's parser the same lines at less cost:
// - a UTF-8 byte-order mark in front of the text is skipped;
// - lines end at LF; after the last LF, at each CR (where a CR stands more
//   than 79 bytes on, the reader cuts the line there, its last byte lost);
// - a line that begins with a space or a tab continues the line before it
//   (its line end, a CR just before that, and the space or tab go), unless
//   what came before is the empty line "\n" alone;
// - a line's LF goes, with a CR just before it, unless the line is "\n"
//   alone; then whitespace (iswspace) at its end, but never its first
//   character.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

// A part of a text, from the first byte of a line to just past a line feed.
struct wincal_TextPart {
    uint32_t begin, end;
};

class wincal_ParserLines {
public:
    // text holds no NUL byte (the parser would stop there). The lines of the
    // skipped parts (in text order) are passed over as if the text did not
    // hold them.
    explicit wincal_ParserLines(std::string_view text, std::span<const wincal_TextPart> skipped = {});

    // The next line, zero-terminated in a buffer of this reader's that the
    // next call reuses; null at the end of the text.
    char *Next();
    // Where the line Next() last gave begins in the text.
    size_t LineStart() const { return line_start_; }
    // Whether that line stands in the text exactly as given, ended by an LF
    // (no fold, no CR, nothing trimmed).
    bool LineIsVerbatim() const;

private:
    // The next line of the text as the string reader hands it over, its
    // line end included (LF, also for a CR that ends a line after the last
    // LF); empty at the end.
    std::string_view Physical(bool *cr_as_lf);

    std::string_view text_;
    std::span<const wincal_TextPart> skipped_;
    size_t next_skipped_ = 0;
    size_t at_ = 0;
    size_t tail_ = 0;      // where the text after its last LF begins
    std::string pending_;  // the line read ahead, as handed over
    size_t pending_start_ = 0;
    bool has_pending_ = false;
    std::string line_;
    size_t line_start_ = 0;
};

// icalparser_parse_string with the lines cut by wincal_ParserLines: the
// same tree, or null, for the same text.
//
// With `withheld`, a stamp line (plugin/text/stamp_line.h) that stands verbatim
// in the text and is followed by a BEGIN: or END: line is not given to the
// parser, whose search of its table of names costs it more than all else
// of such a line; the offset of each such line is added to *withheld, in
// text order, and the reader of the file's lines gives the property back
// to its component (plugin/text/line_pairing.h) or has the text parsed again.
//
// The lines of the `skipped` parts of the text are not given to the parser
// at all: the items the open reads later.
icalcomponent *wincal_ParseText(std::string_view text, std::vector<uint32_t> *withheld = nullptr,
                                std::span<const wincal_TextPart> skipped = {});
