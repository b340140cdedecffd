// What a file was when it was read, and whether it is still that file: its
// identity (device, inode, size, modification time) and a digest of its
// bytes. Checking costs one stat while the identity holds; only a file whose
// stat differs (or one written just before it was fingerprinted, see
// `recent`) is read and hashed, so a file that was merely touched (same
// bytes, new time) is told apart from one whose content changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/keyed_hash.h"

namespace kavo::platform {

// A 64-bit digest of a file's bytes, fed in pieces of any size (the same
// bytes give the same digest however they are cut): the process's keyed
// hash (platform/keyed_hash.h), so that no program can write a file with
// other bytes that passes for the one read. Fast where a cryptographic
// digest is not: the whole file is digested at each open and each commit.
// Its value holds within one process only.
class FileDigest {
public:
    void Update(std::string_view bytes) { hash_.Update(bytes); }
    // The digest of the bytes so far; more may follow.
    uint64_t Final() const { return hash_.Value(); }

private:
    KeyedHash hash_;
};

// The FileDigest of bytes given at once.
uint64_t Fs_Digest(std::string_view bytes);

struct FileFingerprint {
    FileIdentity identity;
    uint64_t digest = 0;
    // The file was last written so shortly before it was fingerprinted that
    // another write within the file system's time granularity would leave
    // the same modification time: its stat alone proves nothing, and a check
    // hashes its bytes whatever the stat says.
    bool recent = false;
};

// How close to the clock a modification time must be for the fingerprint
// to count as recent. File systems keep times to a tick, a second or two.
constexpr int64_t kFileTimeGranularitySeconds = 2;

// The fingerprint of bytes read from a file of that identity, taken now.
FileFingerprint Fs_Fingerprint(const FileIdentity &identity, std::string_view bytes);

// What a text read in text mode holds that its readers would search for.
struct TextModeFacts {
    bool carriage_return = false;  // a CR stayed (one not followed by a LF)
    bool nul = false;              // a NUL byte
};

// Reads the file at path whole as Fs_ReadAllOrCreate does (creating it
// empty when it is missing), in one pass over its bytes: *text gets them in
// text mode (Fs_FromTextMode) and *fingerprint their fingerprint, the same
// as Fs_Fingerprint of the bytes; *facts (when given) what the text holds.
// False with errno's value in *error, and *text empty, when the file
// cannot be read.
bool Fs_ReadTextModeOrCreate(const std::string &path, std::string *text, FileFingerprint *fingerprint, int *error,
                             TextModeFacts *facts = nullptr);

// Sets fingerprint->recent from its identity's time and the clock, for a
// fingerprint whose digest was computed as the bytes were written.
void Fs_NoteRecency(FileFingerprint *fingerprint);

enum class FileChange {
    kSame,     // the stat is the one fingerprinted
    kTouched,  // the stat differs but the bytes are the same
    kChanged,  // other bytes: *bytes holds them
    kMissing,  // no file at the path any more
    kFailed,   // the file could not be looked at or read (errno in *error)
};

// Compares the file at path with a fingerprint. For kTouched and kChanged,
// *now (when given) gets the fingerprint of the file as it is; *bytes gets
// its content whenever it was read: for kChanged and kTouched always, for
// kSame when the stat alone could not tell (a recent fingerprint).
FileChange Fs_CheckFingerprint(const std::string &path, const FileFingerprint &was, std::optional<std::string> *bytes,
                               FileFingerprint *now, int *error);

}  // namespace kavo::platform
