/*
 * Fingerprints a file by its stat identity and a digest of its raw bytes, and later tells whether
 * it still matches. Reading hashes and converts each piece in one pass. Checking stats first and
 * reads the bytes only when the identity differs or the fingerprint was recent.
 */
#include "platform/file_fingerprint.h"

#include <cerrno>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/memory_advice.h"

namespace kavo::platform {

uint64_t Fs_Digest(std::string_view bytes) { return KeyedHash().Of(bytes); }

FileFingerprint Fs_Fingerprint(const FileIdentity &identity, std::string_view bytes) {
    FileFingerprint fingerprint;
    fingerprint.identity = identity;
    Fs_NoteRecency(&fingerprint);
    fingerprint.digest = Fs_Digest(bytes);
    return fingerprint;
}

bool Fs_ReadTextModeOrCreate(const std::string &path, std::string *text, FileFingerprint *fingerprint, int *error,
                             TextModeFacts *facts) {
    text->clear();
    FileIdentity identity;
    FileDigest digest;
    FromTextModeStream convert(text);
    bool sized = false;
    const auto take = [&](std::string_view piece) {
        if (!sized) {  // the identity is known by the first piece
            sized = true;
            if (identity.size > 0) {
                // The stream takes a byte more than it keeps while it
                // converts the last piece.
                text->reserve(static_cast<size_t>(identity.size) + 1);
                Memory_AdviseFill(text->data(), text->capacity());
            }
        }
        // Hashed before conversion, so the digest covers the file's own bytes, as the one in
        // Fs_CheckFingerprint does.
        digest.Update(piece);
        convert.Take(piece);
    };
    if (!Fs_ReadAllOrCreateInPieces(path, take, error, &identity)) {
        // A swap, unlike clear(), also gives back the reserved room.
        std::string().swap(*text);
        return false;
    }
    // May still write a CR held back from the last piece, so the facts are read after it.
    convert.Finish();
    if (facts) *facts = {convert.KeptCarriageReturn(), convert.HeldNul()};
    fingerprint->identity = identity;
    Fs_NoteRecency(fingerprint);
    fingerprint->digest = digest.Final();
    return true;
}

void Fs_NoteRecency(FileFingerprint *fingerprint) {
    // Modified at 100, a file is recent through clock 102 and not at 103; a time in the future
    // counts as recent.
    fingerprint->recent = fingerprint->identity.modified_seconds + kFileTimeGranularitySeconds >= Clock_UnixSeconds();
}

FileChange Fs_CheckFingerprint(const std::string &path, const FileFingerprint &was, std::optional<std::string> *bytes,
                               FileFingerprint *now, int *error) {
    *error = 0;
    FileIdentity identity;
    if (!Fs_Identify(path, &identity, error)) return *error == ENOENT ? FileChange::kMissing : FileChange::kFailed;
    if (identity == was.identity && !was.recent) return FileChange::kSame;

    std::string content;
    // Refills identity from the opened descriptor, so it belongs to the bytes read even if the
    // path was replaced since the stat.
    if (!Fs_ReadAll(path, &content, error, &identity))
        return *error == ENOENT ? FileChange::kMissing : FileChange::kFailed;
    const FileFingerprint current = Fs_Fingerprint(identity, content);
    if (now) *now = current;
    if (bytes) bytes->emplace(std::move(content));
    if (current.digest == was.digest) return identity == was.identity ? FileChange::kSame : FileChange::kTouched;
    return FileChange::kChanged;
}

}  // namespace kavo::platform
