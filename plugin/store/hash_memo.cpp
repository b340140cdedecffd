#include "plugin/store/hash_memo.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <list>
#include <new>
#include <utility>

#include "changelog/tracking_files.h"
#include "platform/loaded_library.h"
#include "plugin/store/store.h"
#include "plugin/text/content_line.h"
#include "plugin/text/item_source.h"
#include "plugin/text/item_text_key.h"

namespace {

// The form of the hash text (plugin/store/item_hash.h) that memo hashes are
// made of, and of the key: a new name whenever either is made differently,
// or the open reads an item's text into a different tree (a memo made
// before would give hashes that the text no longer makes).
constexpr const char kHashTextForm[] =
    "hash text 1: BEGIN, properties but X-, children whole, END; SHA-1; key 1: SHA-256 without own stamps";

// The folders' memos, the most recently used first.
constexpr size_t kFoldersKept = 4;

struct FolderMemo {
    std::u16string path;  // of the memo's file
    wincal_HashMemoPass::Memo memo;
    bool on_file;  // the file holds memo
};

std::list<FolderMemo> &Memos() {
    static std::list<FolderMemo> memos;
    return memos;
}

wincal_HashMemoPass *g_active = nullptr;

// Where the text of the item of that entry stands in source, the calendar
// file's text; false when that cannot be told for sure. The entry's BEGIN
// offset is the open's, and a commit moves only those of the components
// it copies whole: the offset counts only when a BEGIN line of the item's
// kind stands there and the component it opens holds the item's own
// property lines, whose places every commit keeps. Components of the file
// nest or lie apart, and the item lies directly in the calendar, so that
// component is the item.
bool ItemRange(icalcomponent *item, const FileLines &lines, const FileLines::Component &entry, std::string_view source,
               size_t *begin, size_t *end) {
    *begin = entry.begin;
    if (entry.property_count == 0 || *begin >= source.size() || (*begin > 0 && source[*begin - 1] != '\n'))
        return false;
    std::string scratch;
    std::string_view name;
    const size_t line_end = wincal_ContentLineEnd(source, *begin);
    const std::string_view line = wincal_ParserLine(source.substr(*begin, line_end - *begin), line_end < source.size(),
                                                    &scratch);
    const char *kind = icalcomponent_kind_to_string(icalcomponent_isa(item));
    if (!kind || wincal_BoundaryOf(line, &name) != wincal_Boundary::kBegin || name.size() != strlen(kind) ||
        strncasecmp(name.data(), kind, name.size()) != 0)
        return false;
    *end = wincal_ComponentTextEnd(source, *begin);
    if (*end == std::string_view::npos) return false;
    const FileLines::PropertyLine *own = lines.Properties(entry);
    const FileLines::Span first = own[0].line, last = own[entry.property_count - 1].line;
    return first.offset > *begin && static_cast<size_t>(last.offset) + last.length < *end;
}

}  // namespace

const std::string &wincal_HashMemoPass::MadeWith() {
    // libical's headers name only its minor version; the file loaded names
    // the whole of it (a library updated under the plug-in included).
    static const std::string made_with = std::string("kavo_wincal ") + KAVO_PLUGIN_VERSION + "; libical " +
                                         ICAL_VERSION + " " +
                                         kavo::platform::LoadedLibraryFileName(
                                             reinterpret_cast<const void *>(&icalproperty_as_ical_string)) +
                                         "; " + kHashTextForm;
    return made_with;
}

wincal_HashMemoPass::wincal_HashMemoPass(uint32_t store, const char16_t *dir) : outer_(g_active) {
    g_active = this;
    char16_t path[CL_PATH_UNITS];
    if (dir == nullptr || CL_ContentHashesPath(store, dir, path) != 0) return;
    path_ = path;
    std::list<FolderMemo> &memos = Memos();
    for (auto it = memos.begin(); it != memos.end(); ++it) {
        if (it->path != path_) continue;
        previous_ = std::move(it->memo);
        previous_on_file_ = it->on_file;
        memos.erase(it);
        met_.reserve(previous_.size());
        return;
    }
    // A file that is no memo of ours is as good as none.
    previous_on_file_ = CL_ReadContentHashes(path_.c_str(), MadeWith(), &previous_);
    met_.reserve(previous_.size());
}

void wincal_HashMemoPass::Complete() {
    const bool met_previous = !met_new_ && !previous_.empty() && found_count_ == previous_.size();
    if (met_previous) {
        met_.swap(previous_);  // sorted, one record per key, as the memo was read
    } else {
        std::sort(met_.begin(), met_.end());
        met_.erase(std::unique(met_.begin(), met_.end(),
                               [](const CL_ContentHashRecord &a, const CL_ContentHashRecord &b) {
                                   return a.key == b.key;
                               }),
                   met_.end());
    }
    complete_ = true;
    if (path_.empty()) return;
    met_on_file_ = previous_on_file_ && (met_previous || met_ == previous_);
    if (met_on_file_) return;
    try {
        met_on_file_ = CL_WriteContentHashes(path_.c_str(), MadeWith(), met_);
    } catch (const std::exception &) {
        met_on_file_ = false;  // a cache: the next pass writes it again
    }
}

wincal_HashMemoPass::~wincal_HashMemoPass() {
    g_active = outer_;
    if (path_.empty()) return;
    FolderMemo kept{std::move(path_), complete_ ? std::move(met_) : std::move(previous_),
                    complete_ ? met_on_file_ : previous_on_file_};
    std::list<FolderMemo> &memos = Memos();
    try {
        memos.push_front(std::move(kept));
    } catch (const std::bad_alloc &) {
        return;  // the next pass reads the file, or serialises every item
    }
    if (memos.size() > kFoldersKept) memos.pop_back();
}

wincal_HashMemoPass *wincal_HashMemoPass::Active() { return g_active; }

bool wincal_HashMemoPass::KeyOf(icalcomponent *item, const FileLines &lines, wincal_TextKey *key, std::string *stored) {
    // The store holds the text the line memory's places point into.
    const std::string_view source = wincal_Store().text;
    const FileLines::Component *entry = wincal_ItemAsRead(item, lines, stored);
    size_t begin = 0, end = 0;
    if (source.empty() || !entry || !ItemRange(item, lines, *entry, source, &begin, &end)) return false;
    return KeyOfText(source.substr(begin, end - begin), key);
}

bool wincal_HashMemoPass::KeyOfText(std::string_view item_text, wincal_TextKey *key) {
    return wincal_ItemTextKey(item_text, key, &sha256_);
}

bool wincal_HashMemoPass::KeyOfTextAround(std::string_view item_text, size_t stamp_at, size_t stamp_length,
                                          wincal_TextKey *key) {
    return wincal_ItemTextKeyAround(item_text, stamp_at, stamp_length, key, &sha256_);
}

bool wincal_HashMemoPass::DigestOf(std::string_view bytes, kavo::platform::Sha1Digest *digest) {
    return sha1_.Restart() && sha1_.Update(bytes.data(), bytes.size()) && sha1_.Final(digest->data());
}

namespace {

// Where a key's search for its slot begins: its first bytes, which a
// SHA-256 spreads evenly.
size_t SlotOf(const wincal_TextKey &key, size_t mask) {
    uint64_t head = 0;
    std::memcpy(&head, key.data(), sizeof head);
    return static_cast<size_t>(head) & mask;
}

}  // namespace

bool wincal_HashMemoPass::Find(const wincal_TextKey &key, kavo::platform::Sha1Digest *hash) {
    if (previous_.empty()) return false;
    // The memo's records by their keys' first bytes, made at the first
    // look-up: each key is then found in a slot or two, where a search of
    // the sorted list would take a dozen steps through memory.
    if (slots_.empty()) {
        size_t size = 2;
        while (size < 2 * previous_.size()) size *= 2;
        slots_.assign(size, 0);
        found_.assign(previous_.size(), false);
        for (size_t i = 0; i < previous_.size(); ++i) {
            size_t slot = SlotOf(previous_[i].key, size - 1);
            while (slots_[slot] != 0) slot = (slot + 1) & (size - 1);
            slots_[slot] = static_cast<uint32_t>(i + 1);
        }
    }
    const size_t mask = slots_.size() - 1;
    for (size_t slot = SlotOf(key, mask); slots_[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t index = slots_[slot] - 1;
        const CL_ContentHashRecord &record = previous_[index];
        if (record.key != key) continue;
        *hash = record.hash;
        met_.push_back(record);
        if (!found_[index]) {
            found_[index] = true;
            ++found_count_;
        }
        return true;
    }
    return false;
}

void wincal_HashMemoPass::Remember(const wincal_TextKey &key, const kavo::platform::Sha1Digest &hash) {
    met_.push_back({key, hash});
    met_new_ = true;
}
