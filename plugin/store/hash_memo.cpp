#include "plugin/store/hash_memo.h"

#include "plugin/store/store.h"
#include "plugin/text/item_source.h"
#include "plugin/text/source_text.h"

#include <algorithm>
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
    std::sort(met_.begin(), met_.end());
    met_.erase(std::unique(met_.begin(), met_.end(),
                           [](const Remembered &a, const Remembered &b) { return a.source == b.source; }),
               met_.end());
    std::list<FolderMemo> &memos = Memos();
    try {
        memos.push_front({std::move(folder_), std::move(met_)});
    } catch (const std::bad_alloc &) {
        return;  // the next pass serialises every item, as without a memo
    }
    if (memos.size() > kFoldersKept) memos.pop_back();
}

wincal_HashMemoPass *wincal_HashMemoPass::Active() { return g_active; }

bool wincal_HashMemoPass::SourceOf(icalcomponent *item, const FileLines &lines, wincal_SourceDigest *source,
                                   std::string *stored) {
    if (!source_read_) {
        source_ = wincal_FileSourceText(wincal_Store().path, wincal_Store().lines);
        source_read_ = true;
    }
    if (!wincal_ItemSourceText(item, lines, source_, &records_, stored)) return false;
    *source = source_hash_.Of(records_);
    return true;
}

bool wincal_HashMemoPass::DigestOf(std::string_view bytes, kavo::platform::Sha1Digest *digest) {
    return sha1_.Restart() && sha1_.Update(bytes.data(), bytes.size()) && sha1_.Final(digest->data());
}

bool wincal_HashMemoPass::Find(wincal_SourceDigest source, kavo::platform::Sha1Digest *hash) {
    const Remembered wanted{source, {}};
    auto found = std::lower_bound(previous_.begin(), previous_.end(), wanted);
    if (found == previous_.end() || found->source != source) return false;
    *hash = found->hash;
    met_.push_back(*found);
    return true;
}

void wincal_HashMemoPass::Remember(wincal_SourceDigest source, const kavo::platform::Sha1Digest &hash) {
    met_.push_back({source, hash});
}
