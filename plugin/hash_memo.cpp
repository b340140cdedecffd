/*
 * Carries item hashes from one pass over a folder to the next, so that an item whose source bytes
 * are unchanged can take its hash from the memo. A pass takes the folder's memo out of the shared
 * list when it is built, gathers the entries met during its life and puts those back in front when
 * it ends. Passes nest through the active pointer, so an inner one must end before the outer.
 */
#include "plugin/hash_memo.h"

#include "plugin/file_text.h"
#include "plugin/item_source.h"
#include "plugin/store.h"

#include <cstring>
#include <list>
#include <new>
#include <utility>

namespace {

// The folders' memos, the most recently used first.
constexpr size_t kFoldersKept = 4;

struct FolderMemo {
    std::u16string folder;
    wincal_HashMemoPass::Memo memo;
};

std::list<FolderMemo> &Memos() {
    static std::list<FolderMemo> memos;
    return memos;
}

wincal_HashMemoPass *g_active = nullptr;

}  // namespace

size_t wincal_HashMemoPass::SourceHash::operator()(const wincal_HashDigest &digest) const {
    size_t hash;
    std::memcpy(&hash, digest.data(), sizeof hash);  // a digest is evenly spread already
    return hash;
}

wincal_HashMemoPass::wincal_HashMemoPass(std::u16string_view folder) : folder_(folder), outer_(g_active) {
    std::list<FolderMemo> &memos = Memos();
    for (auto it = memos.begin(); it != memos.end(); ++it) {
        if (it->folder != folder_) continue;
        previous_ = std::move(it->memo);
        memos.erase(it);
        break;
    }
    met_.reserve(previous_.size());
    g_active = this;
}

wincal_HashMemoPass::~wincal_HashMemoPass() {
    g_active = outer_;
    std::list<FolderMemo> &memos = Memos();
    try {
        memos.push_front({std::move(folder_), std::move(met_)});
    } catch (const std::bad_alloc &) {
        return;  // the next pass serialises every item, as without a memo
    }
    // A fifth entry pushes out the one whose pass ended longest ago.
    if (memos.size() > kFoldersKept) memos.pop_back();
}

wincal_HashMemoPass *wincal_HashMemoPass::Active() { return g_active; }

bool wincal_HashMemoPass::SourceOf(icalcomponent *item, const FileLines &lines, wincal_HashDigest *source,
                                   std::string *stored) {
    // A flag, not an empty text, tells that the file was read: an empty result is an answer too
    // and is not asked for again.
    if (!source_read_) {
        source_ = wincal_FileSourceText(wincal_Store());
        source_read_ = true;
    }
    return wincal_ItemSourceText(item, lines, source_, &records_, stored) && DigestOf(records_, source);
}

bool wincal_HashMemoPass::DigestOf(std::string_view bytes, wincal_HashDigest *digest) {
    return sha1_.Restart() && sha1_.Update(bytes.data(), bytes.size()) && sha1_.Final(digest->data());
}

// A hit in the earlier memo is copied to the entries met, which are what outlives the pass;
// digests nobody asked for thus drop out.
bool wincal_HashMemoPass::Find(const wincal_HashDigest &source, wincal_HashDigest *hash) {
    auto found = previous_.find(source);
    if (found == previous_.end()) {
        auto met = met_.find(source);
        if (met == met_.end()) return false;
        *hash = met->second;
        return true;
    }
    *hash = found->second;
    met_.insert(*found);
    return true;
}

void wincal_HashMemoPass::Remember(const wincal_HashDigest &source, const wincal_HashDigest &hash) {
    met_[source] = hash;
}
