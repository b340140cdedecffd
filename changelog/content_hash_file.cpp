/*
 * Turns a sorted list of key and hash records into one checksummed block of bytes and back, and
 * moves that block to and from disk. The writing side builds the whole block in memory before it
 * touches the file. The reading side loads the file, then checks it from the front, so that a
 * wrong version or library text ends the work before a SHA-256 is computed. Nothing here sorts:
 * the order must already hold in the records handed in, or the parser will refuse the result.
 */
#include "changelog/content_hash_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "changelog/tracking_files.h"
#include "common/file.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "platform/memory_advice.h"

namespace {

constexpr std::string_view kMagic = "wincal-content-hashes\n";
constexpr uint32_t kFormatVersion = 1;
// 32 + 20 = 52 bytes a record. The two digests are copied one by one, so padding in the struct
// would never reach the file.
constexpr size_t kRecordSize = kavo::platform::kSha256DigestSize + kavo::platform::kSha1DigestSize;
constexpr size_t kTrailerSize = kavo::platform::kSha256DigestSize;
// Longer texts of what the hashes were made with are no memo of ours.
constexpr uint32_t kMaxMadeWith = 1024;
// A memo this large is no memo of a calendar (over a million items): it is
// not even read.
constexpr int64_t kMaxFileBytes = int64_t{64} << 20;

// Lowest byte first: 1 in 4 bytes becomes 01 00 00 00. Bits above the given width are dropped.
void PutNumber(std::string &out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads bytes of a little-endian number at *at; false past the end.
bool TakeNumber(std::string_view in, size_t *at, size_t bytes, uint64_t *value) {
    // *at never passes the end of in, so the subtraction cannot wrap. On a short read both *at and
    // *value stay as they were.
    if (in.size() - *at < bytes) return false;
    *value = 0;
    for (size_t i = 0; i < bytes; ++i) *value |= uint64_t{static_cast<uint8_t>(in[*at + i])} << (8 * i);
    *at += bytes;
    return true;
}

}  // namespace

int CL_ContentHashesPath(uint32_t store, const char16_t *dir, char16_t *out) {
    const std::string name = std::string("wincal_") + CL_StoreShortName(store) + "_content-hashes";
    return CL_PathInDirectory(dir, name.c_str(), out);
}

std::string CL_ContentHashBytes(std::string_view made_with, const CL_ContentHashRecords &records) {
    std::string bytes;
    // The 16 is the three integers: 4 bytes of version, 4 of length and 8 of count.
    bytes.reserve(kMagic.size() + 16 + made_with.size() + records.size() * kRecordSize + kTrailerSize);
    bytes.append(kMagic);
    PutNumber(bytes, kFormatVersion, 4);
    PutNumber(bytes, made_with.size(), 4);
    bytes.append(made_with);
    PutNumber(bytes, records.size(), 8);
    for (const CL_ContentHashRecord &record : records) {
        bytes.append(reinterpret_cast<const char *>(record.key.data()), record.key.size());
        bytes.append(reinterpret_cast<const char *>(record.hash.data()), record.hash.size());
    }
    kavo::platform::Sha256Digest digest;
    // Empty can stand for failure because a finished memo holds at least the magic text.
    if (!kavo::platform::Sha256_Of(bytes, &digest)) return {};
    bytes.append(reinterpret_cast<const char *>(digest.data()), digest.size());
    return bytes;
}

bool CL_ParseContentHashes(std::string_view bytes, std::string_view made_with, CL_ContentHashRecords *records) {
    records->clear();
    if (bytes.size() < kMagic.size() + kTrailerSize || bytes.substr(0, kMagic.size()) != kMagic) return false;
    // The part the digest covers. All fields are taken from body, so a false length or count
    // cannot reach into the trailer.
    const std::string_view body = bytes.substr(0, bytes.size() - kTrailerSize);
    size_t at = kMagic.size();
    uint64_t version = 0, length = 0, count = 0;
    if (!TakeNumber(body, &at, 4, &version) || version != kFormatVersion) return false;
    if (!TakeNumber(body, &at, 4, &length) || length > kMaxMadeWith || body.size() - at < length) return false;
    if (body.substr(at, length) != made_with) return false;
    at += length;
    if (!TakeNumber(body, &at, 8, &count)) return false;
    // The count must be what the size says, checked without multiplying a
    // count that could overflow.
    const size_t room = body.size() - at;
    // With 104 bytes left only a count of 2 passes; 105 bytes leave a remainder and fail whatever
    // the count says. From here on count is bounded by the file's size, so reserving that many
    // records is reasonable.
    if (room % kRecordSize != 0 || room / kRecordSize != count) return false;
    kavo::platform::Sha256Digest digest;
    if (!kavo::platform::Sha256_Of(body, &digest) ||
        std::memcmp(digest.data(), bytes.data() + body.size(), digest.size()) != 0)
        return false;
    records->reserve(count);  // and made present at once, as it is filled whole
    // This belongs between the two calls around it: reserve fixes the address, and resize is the
    // first to write to that memory and no longer moves it.
    kavo::platform::Memory_AdviseFill(records->data(), count * sizeof(CL_ContentHashRecord));
    records->resize(count);
    for (CL_ContentHashRecord &record : *records) {
        std::memcpy(record.key.data(), body.data() + at, record.key.size());
        std::memcpy(record.hash.data(), body.data() + at + record.key.size(), record.hash.size());
        at += kRecordSize;
    }
    // Sorted, each key once: a lookup by key finds the one hash.
    const auto out_of_order = std::adjacent_find(records->begin(), records->end(),
                                                 [](const auto &a, const auto &b) { return !(a.key < b.key); });
    // The test also catches equal neighbours: keys 3, 5, 5 are refused just as 5, 3 are. A
    // matching digest shows only that the bytes are as written, not that the writer was given
    // sorted records.
    if (out_of_order != records->end()) {
        records->clear();
        return false;
    }
    return true;
}

bool CL_ReadContentHashes(const char16_t *path, std::string_view made_with, CL_ContentHashRecords *records) {
    records->clear();
    std::string system_path;
    if (!FILE_SystemPath(path, &system_path)) return false;
    kavo::platform::FileIdentity identity;
    int error = 0;
    if (!kavo::platform::Fs_Identify(system_path, &identity, &error) || identity.size > kMaxFileBytes) return false;
    std::string bytes;
    if (!kavo::platform::Fs_ReadAll(system_path, &bytes, &error)) return false;
    return CL_ParseContentHashes(bytes, made_with, records);
}

bool CL_WriteContentHashes(const char16_t *path, std::string_view made_with, const CL_ContentHashRecords &records) {
    std::string system_path;
    if (!FILE_SystemPath(path, &system_path)) return false;
    const std::string bytes = CL_ContentHashBytes(made_with, records);
    // Without a digest the old memo stays, rather than being replaced by an empty file.
    if (bytes.empty()) return false;
    int error = 0;
    return kavo::platform::Fs_AtomicRewrite(system_path, bytes, &error);
}
