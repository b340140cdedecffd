// Replacing a tracking file whole through the atomic-rewrite helper: the
// lines go to a temporary file in the same folder, which is then renamed
// over the target, so the old file stays as it was on any failure.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

enum class CL_RewriteResult { Done, TempNotCreated, Failed };

// Writes lines (each ended by CR LF, as in text mode) as the new content of
// target_path. On failure the target is untouched and no temporary file
// is left.
CL_RewriteResult CL_ReplaceWithLines(const char16_t *target_path, const std::vector<std::string> &lines);

// The same for content already in its bytes on disk, given in parts that
// are written one after the other.
CL_RewriteResult CL_ReplaceWithBytes(const char16_t *target_path, std::initializer_list<std::string_view> parts);
