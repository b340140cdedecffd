#include "plugin/text/component_writer.h"

#include <algorithm>
#include <utility>
#include <vector>

#ifdef KAVO_CHECK_WHOLE_COPIES
#include <cstdio>
#include <cstdlib>
#endif

#include "plugin/text/content_line.h"
#include "plugin/text/item_memory.h"
#include "plugin/text/property_text.h"
#include "plugin/text/stamp_line.h"

namespace {

// One component being written.
struct Frame {
    icalcomponent *component;
    const FileLines::Component *entry;  // null when nothing is remembered of it
    const char *name;                   // for its END line; null when it has none of its own
    uint32_t next_kept;                 // first kept text not yet written
    icalcompiter child;                 // next child to write
    // Its time zones read from the file, in file order, each written in its
    // place among the other children (libical keeps them all in front).
    std::vector<std::pair<icalcomponent *, const FileLines::Component *>> zones;
    size_t next_zone = 0;
};

class Writer {
public:
    Writer(std::string &out, const FileLines &lines, std::string_view source, TextForm form,
           std::vector<FileLines::Moved> *moved, std::vector<FileLines::Moved> *copied,
           const wincal_TextFlush *flush = nullptr)
        : out_(out), lines_(lines), source_(source), form_(form), moved_(moved), copied_(copied), flush_(flush) {}

    // False when a flush failed.
    bool Write(icalcomponent *top) {
        Open(top, lines_.Find(top));
        while (!open_.empty()) {
            if (flush_ && out_.size() >= kTextFlushBytes) {
                if (!(*flush_)(out_)) return false;
                flushed_ += out_.size();
                out_.clear();
            }
            Frame &frame = open_.back();
            const FileLines::Component *entry = nullptr;
            icalcomponent *child = NextChild(frame, &entry);
            if (child) {
                wincal_PrefetchItem(icalcompiter_deref(&frame.child));  // loaded while this one is written
                // The kept components that stood before it; all that are
                // left before a child not read from the file (new items go
                // at the end).
                if (entry)
                    WriteKeptComponents(frame, lines_.IndexOf(entry));
                else if (icalcomponent_isa(child) != ICAL_VTIMEZONE_COMPONENT)
                    WriteKeptComponents(frame, UINT32_MAX);
                if (entry && CopyWhole(child, *entry)) continue;
                // An item not read has nothing in the tree to write from.
                if (entry && entry->unread != FileLines::kNotUnread) return false;
                Open(child, entry);  // frame is not used after this: the stack may move
                continue;
            }
            WriteKeptComponents(frame, UINT32_MAX);
            if (frame.name) Line("END:", frame.name);
            open_.pop_back();
        }
        return true;
    }

private:
    // A verbatim component as the file holds it, with the new places of its
    // property lines; false when it is to be written line by line.
    bool CopyWhole(icalcomponent *component, const FileLines::Component &entry) {
        if (!entry.verbatim || !whole_copies_ || form_ != TextForm::kFile || entry.end > source_.size() ||
            entry.begin >= entry.end)
            return false;
        const uint32_t at = Offset();
        if (moved_)
            for (const FileLines::Component *e = &entry - entry.descendants; e <= &entry; ++e) {
                const FileLines::PropertyLine *known = lines_.Properties(*e);
                for (uint32_t k = 0; k < e->property_count; ++k)
                    moved_->push_back({lines_.IndexOf(&known[k]), at + (known[k].line.offset - entry.begin)});
            }
        if (copied_) copied_->push_back({lines_.IndexOf(&entry), at});
        const std::string_view text = source_.substr(entry.begin, entry.end - entry.begin);
        if (const FileLines::Restamp *restamp = lines_.RestampOf(entry)) {
            // What the item read and stamped would be written as: its lines
            // as they stand, its stored-hash line gone, the new one last of
            // its properties.
            const size_t dropped_end = restamp->drop_at + restamp->drop_length;
            out_.append(text.substr(0, restamp->drop_at));
            out_.append(text.substr(dropped_end, restamp->insert_at - dropped_end));
            wincal_AppendStampLine(out_, restamp->value);
            out_.append(text.substr(restamp->insert_at));
            return true;
        }
        out_.append(text);
#ifdef KAVO_CHECK_WHOLE_COPIES
        // Checked builds write it line by line as well: a change to the tree
        // that the line memory was not told of shows here. (An item not read
        // has no lines in the tree.)
        if (entry.unread != FileLines::kNotUnread) return true;
        std::string lines;
        Writer check(lines, lines_, source_, form_, nullptr, nullptr);
        check.whole_copies_ = false;
        check.Write(component);
        const std::string_view copy = std::string_view(out_).substr(out_.size() - (entry.end - entry.begin));
        if (copy != lines) {
            std::fprintf(stderr, "kavo: component copied whole differs from its lines:\n%s---\n%s",
                         std::string(copy).c_str(), lines.c_str());
            std::abort();
        }
#else
        (void)component;
#endif
        return true;
    }

    // The next child to write, in file order: a time zone read from the file
    // comes before the first child that stood after it (siblings' entries
    // are listed in file order), and before the children not read from the
    // file (new ones, which go at the end).
    icalcomponent *NextChild(Frame &frame, const FileLines::Component **entry) {
        icalcomponent *child = icalcompiter_deref(&frame.child);
        const FileLines::Component *child_entry = child ? lines_.Find(child) : nullptr;
        if (frame.next_zone < frame.zones.size()) {
            const auto &[zone, zone_entry] = frame.zones[frame.next_zone];
            if (!child_entry || lines_.IndexOf(zone_entry) < lines_.IndexOf(child_entry)) {
                ++frame.next_zone;
                *entry = zone_entry;
                return zone;
            }
        }
        if (child) icalcompiter_next(&frame.child);
        *entry = child_entry;
        return child;
    }

    // Where the next byte written stands among all written.
    uint32_t Offset() const { return static_cast<uint32_t>(flushed_ + out_.size()); }

    const char *NameOf(icalcomponent *component) const {
        icalcomponent_kind kind = icalcomponent_isa(component);
        if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_XROOT_COMPONENT) return nullptr;
        if (kind == ICAL_X_COMPONENT)
            if (const char *name = lines_.ExtensionName(component)) return name;
        return icalcomponent_kind_to_string(kind);
    }

    void Line(const char *word, const char *name) {
        out_ += word;
        out_ += name;
        out_ += '\n';
    }

    void Open(icalcomponent *component, const FileLines::Component *entry) {
        Frame frame{component, entry, NameOf(component), 0, {ICAL_ANY_COMPONENT, nullptr}, {}, 0};
        if (frame.name) {
            Line("BEGIN:", frame.name);
            WriteProperties(frame);
        }
        // Children through an iterator of our own: writing must not move
        // any position the store keeps.
        frame.child = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT);
        for (icalcomponent *c;
             (c = icalcompiter_deref(&frame.child)) && icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT;
             icalcompiter_next(&frame.child)) {
            const FileLines::Component *zone = lines_.Find(c);
            if (!zone) {  // one made since: the zones are written where they stand
                frame.zones.clear();
                frame.child = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT);
                break;
            }
            frame.zones.emplace_back(c, zone);
        }
        std::sort(frame.zones.begin(), frame.zones.end(),
                  [this](const auto &a, const auto &b) { return lines_.IndexOf(a.second) < lines_.IndexOf(b.second); });
        open_.push_back(std::move(frame));
    }

    // Writes the kept components that stood before the child whose entry
    // has that index (FileLines::Kept), in file order (kept components are
    // listed in file order, as are kept lines).
    void WriteKeptComponents(Frame &frame, uint32_t before) {
        if (!frame.entry) return;
        const FileLines::Kept *kept = lines_.KeptTexts(*frame.entry);
        for (; frame.next_kept < frame.entry->kept_count; ++frame.next_kept) {
            const FileLines::Kept &k = kept[frame.next_kept];
            if (!k.component) continue;
            if (k.place > before) break;
            // The content hash covers the tree only; these are not in it.
            if (form_ == TextForm::kFile) {
                out_ += k.text;
                out_ += '\n';
            }
        }
    }

    void WriteProperties(Frame &frame) {
        const FileLines::PropertyLine *known = frame.entry ? lines_.Properties(*frame.entry) : nullptr;
        const uint32_t count = frame.entry ? frame.entry->property_count : 0;
        uint32_t cursor = 0;  // remembered lines before it are behind us
        icalcomponent *component = frame.component;
        std::vector<icalproperty *> &properties = properties_;
        properties.clear();
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
            properties.push_back(p);
        uint32_t kept_before = 0;  // kept lines already written
        // Properties written in a kept line's place, not in their own.
        standing_.clear();
        if (frame.entry) {
            const FileLines::Kept *kept = lines_.KeptTexts(*frame.entry);
            for (uint32_t k = 0; k < frame.entry->kept_count; ++k)
                if (kept[k].stands_in) standing_.push_back(kept[k].stands_in);
        }
        // Writes the kept lines that stood before the property line `place`.
        auto kept_lines = [&](uint32_t place) {
            if (!frame.entry) return;
            const FileLines::Kept *kept = lines_.KeptTexts(*frame.entry);
            for (; kept_before < frame.entry->kept_count; ++kept_before) {
                const FileLines::Kept &k = kept[kept_before];
                if (k.component) continue;
                if (k.place > place) break;
                if (k.stands_in) {
                    wincal_AppendPropertyText(out_, k.stands_in);
                    continue;
                }
                // A line that begins with a blank followed an empty line in
                // the file (the parser never continues an empty line); the
                // empty line goes before it again, or it would continue the
                // line written before it.
                if (form_ == TextForm::kFile && !k.text.empty() && wincal_IsFoldChar(k.text[0])) out_ += '\n';
                out_ += form_ == TextForm::kFile ? k.text : wincal_Unfolded(k.text);
                out_ += '\n';
            }
        };
        for (size_t i = 0; i < properties.size();) {
            icalproperty *p = properties[i];
            if (!standing_.empty() && std::find(standing_.begin(), standing_.end(), p) != standing_.end()) {
                ++i;  // written in its kept line's place
                continue;
            }
            uint32_t at = cursor;
            while (at < count && known[at].property != p) ++at;
            if (at == count) {  // not read from the file: made or replaced since
                kept_lines(UINT32_MAX);
                wincal_AppendPropertyText(out_, p);
                ++i;
                continue;
            }
            cursor = at + 1;
            const FileLines::Span line = known[at].line;
            kept_lines(at);
            // A line that became several properties is the line only while
            // all of them stand, in their order.
            const bool first_of_line = at == 0 || known[at - 1].line.offset != line.offset;
            size_t made = 1;
            while (at + made < count && known[at + made].line.offset == line.offset) ++made;
            bool whole = first_of_line && !source_.empty() && form_ == TextForm::kFile && i + made <= properties.size();
            for (size_t k = 1; whole && k < made; ++k) whole = properties[i + k] == known[at + k].property;
            if (whole) {
                if (moved_)
                    for (size_t k = 0; k < made; ++k) moved_->push_back({lines_.IndexOf(&known[at + k]), Offset()});
                out_.append(source_.substr(line.offset, line.length));
                out_ += '\n';
                i += made;
                cursor = at + static_cast<uint32_t>(made);
                continue;
            }
            wincal_AppendPropertyText(out_, p);
            ++i;
        }
        kept_lines(UINT32_MAX);
    }

    std::string &out_;
    const FileLines &lines_;
    std::string_view source_;
    TextForm form_;
    std::vector<FileLines::Moved> *moved_;
    std::vector<FileLines::Moved> *copied_;
    const wincal_TextFlush *flush_;
    size_t flushed_ = 0;  // bytes handed to flush_
    bool whole_copies_ = true;
    std::vector<Frame> open_;
    std::vector<icalproperty *> properties_;  // of the component being written
    std::vector<icalproperty *> standing_;    // of its properties, those standing in for kept lines
};

}  // namespace

bool wincal_AppendComponentText(std::string &out, icalcomponent *component, const FileLines &lines,
                                std::string_view source, TextForm form, std::vector<FileLines::Moved> *moved,
                                std::vector<FileLines::Moved> *copied, const wincal_TextFlush *flush) {
    if (!component) return true;
    return Writer(out, lines, source, form, moved, copied, flush).Write(component);
}
