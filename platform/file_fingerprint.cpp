/*
 * Digests content in 64 KiB blocks and uses the digest to tell whether a file changed.
 * File_CheckFingerprint compares the stat identity first and reads the file only when that differs
 * or the old fingerprint is recent. FileDigest carries an unfinished block between Update calls,
 * and Final folds it in with the total length.
 */
#include "platform/file_fingerprint.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace kavo::platform {

namespace {

// A block's hash folded into the state: a multiply by an odd constant of
// good bit spread, then the high bits folded down.
uint64_t Mixed(uint64_t state, std::string_view block) {
    state = (state ^ std::hash<std::string_view>()(block)) * 0x9E3779B97F4A7C15ull;
    return state ^ (state >> 31);
}

}  // namespace

void FileDigest::Mix(std::string_view block) { state_ = Mixed(state_, block); }

void FileDigest::Update(std::string_view bytes) {
    length_ += bytes.size();
    // Fills up the carried block first, so blocks end at multiples of 64 KiB however the input is
    // cut: 40 KiB then 100 KiB mixes two blocks and carries 12 KiB.
    if (!pending_.empty()) {
        const size_t take = std::min(kBlock - pending_.size(), bytes.size());
        pending_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (pending_.size() < kBlock) return;
        Mix(pending_);
        pending_.clear();
    }
    for (; bytes.size() >= kBlock; bytes.remove_prefix(kBlock)) Mix(bytes.substr(0, kBlock));
    pending_.assign(bytes);
}

uint64_t FileDigest::Final() const {
    const uint64_t state = pending_.empty() ? state_ : Mixed(state_, pending_);
    // The length, so that texts that differ only by where they end differ.
    return (state ^ length_) * 0xBF58476D1CE4E5B9ull;
}

uint64_t File_Digest(std::string_view bytes) {
    FileDigest digest;
    digest.Update(bytes);
    return digest.Final();
}

FileFingerprint File_Fingerprint(const FileIdentity &identity, std::string_view bytes) {
    FileFingerprint fingerprint;
    fingerprint.identity = identity;
    // Comes before the hashing, whose duration could otherwise make a fresh write look old.
    File_NoteRecency(&fingerprint);
    fingerprint.digest = File_Digest(bytes);
    return fingerprint;
}

void File_NoteRecency(FileFingerprint *fingerprint) {
    // A file written at second 100 is recent up to clock 102 and not at 103; a time in the future
    // counts too.
    fingerprint->recent = fingerprint->identity.modified_seconds + kFileTimeGranularitySeconds >= Clock_UnixSeconds();
}

FileChange File_CheckFingerprint(const std::string &path, const FileFingerprint &was,
                                 std::optional<std::string> *bytes, FileFingerprint *now, int *error) {
    *error = 0;
    FileIdentity identity;
    if (!File_Identify(path, &identity, error)) return *error == ENOENT ? FileChange::kMissing : FileChange::kFailed;
    if (identity == was.identity && !was.recent) return FileChange::kSame;

    std::string content;
    // Replaces identity with one taken from the descriptor being read, so it belongs to these
    // bytes even if another file took the path after the stat.
    if (!File_ReadAll(path, &content, error, &identity))
        return *error == ENOENT ? FileChange::kMissing : FileChange::kFailed;
    const FileFingerprint current = File_Fingerprint(identity, content);
    if (now) *now = current;
    if (bytes) bytes->emplace(std::move(content));
    if (current.digest == was.digest) return identity == was.identity ? FileChange::kSame : FileChange::kTouched;
    return FileChange::kChanged;
}

}  // namespace kavo::platform
