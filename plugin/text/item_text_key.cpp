#include "plugin/text/item_text_key.h"

#include <optional>
#include <string>

#include "plugin/text/content_line.h"
#include "plugin/text/stamp_line.h"

namespace {

// Walks the content lines of a text from an offset, with the nesting of
// the components they open and close.
class NestedLines {
public:
    NestedLines(std::string_view text, size_t from) : text_(text), at_(from) {}

    // The next non-empty content line: its place, and the nesting after
    // it (a BEGIN line counts inside what it opens, an END line outside
    // what it closes). False at the end of the text.
    bool Next(size_t *start, size_t *length, wincal_Boundary *boundary) {
        while (at_ < text_.size()) {
            const size_t from = at_, end = wincal_ContentLineEnd(text_, from);
            at_ = end + 1;
            if (end == from) continue;  // an empty line: the parser skips it
            *start = from;
            *length = end - from;
            *boundary = BoundaryOf(text_.substr(from, end - from), end < text_.size());
            if (*boundary == wincal_Boundary::kBegin) ++depth_;
            if (*boundary == wincal_Boundary::kEnd && depth_ > 0) --depth_;
            return true;
        }
        return false;
    }
    int Depth() const { return depth_; }
    // Just past the line feed of the last line given (or the text's end).
    size_t After() const { return at_ < text_.size() ? at_ : text_.size(); }

private:
    // Only a line named BEGIN or END is a boundary, and the name stands at
    // the line's first byte (a line cannot begin with a blank, which would
    // make it a fold): most lines are told apart by that byte.
    wincal_Boundary BoundaryOf(std::string_view line, bool line_feed_after) {
        const char first = line.front();
        if (first != 'B' && first != 'b' && first != 'E' && first != 'e') return wincal_Boundary::kNone;
        return wincal_BoundaryOf(wincal_ParserLine(line, line_feed_after, &scratch_));
    }

    std::string_view text_;
    size_t at_;
    int depth_ = 0;
    std::string scratch_;
};

}  // namespace

bool wincal_ItemTextKey(std::string_view item_text, kavo::platform::Sha256Digest *key,
                        kavo::platform::Sha256 *context) {
    // A context of its own only when none is given: making one costs more
    // than digesting a small item.
    std::optional<kavo::platform::Sha256> own;
    kavo::platform::Sha256 &sha = context ? *context : own.emplace();
    if (context && !sha.Restart()) return false;
    NestedLines lines(item_text, 0);
    size_t start = 0, length = 0, hashed = 0;
    wincal_Boundary boundary = wincal_Boundary::kNone;
    while (lines.Next(&start, &length, &boundary)) {
        if (boundary != wincal_Boundary::kNone || lines.Depth() != 1) continue;
        if (wincal_StampLineValue(item_text.substr(start, length)).empty()) continue;
        // The item's own stamp line goes, with its line feed.
        if (!sha.Update(item_text.data() + hashed, start - hashed)) return false;
        hashed = lines.After();
    }
    return sha.Update(item_text.data() + hashed, item_text.size() - hashed) && sha.Final(key->data());
}

bool wincal_ItemTextKeyAround(std::string_view item_text, size_t stamp_at, size_t stamp_length,
                              kavo::platform::Sha256Digest *key, kavo::platform::Sha256 *context) {
    if (stamp_length > 0 && (stamp_at > item_text.size() || stamp_length > item_text.size() - stamp_at)) return false;
    std::optional<kavo::platform::Sha256> own;
    kavo::platform::Sha256 &sha = context ? *context : own.emplace();
    if (context && !sha.Restart()) return false;
    if (stamp_length == 0) return sha.Update(item_text.data(), item_text.size()) && sha.Final(key->data());
    const size_t after = stamp_at + stamp_length;
    return sha.Update(item_text.data(), stamp_at) && sha.Update(item_text.data() + after, item_text.size() - after) &&
           sha.Final(key->data());
}

size_t wincal_ComponentTextEnd(std::string_view text, size_t begin) {
    if (begin >= text.size()) return std::string_view::npos;
    NestedLines lines(text, begin);
    size_t start = 0, length = 0;
    wincal_Boundary boundary = wincal_Boundary::kNone;
    if (!lines.Next(&start, &length, &boundary) || start != begin || boundary != wincal_Boundary::kBegin)
        return std::string_view::npos;
    while (lines.Next(&start, &length, &boundary))
        if (lines.Depth() == 0) return lines.After();
    return std::string_view::npos;
}
