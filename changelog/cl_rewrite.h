// Replacing a tracking file whole through the atomic-rewrite helper: the
// lines go to a temporary file in the same folder, which is then renamed
// over the target, so the old file stays as it was on any failure.
#pragma once

#include <string>
#include <vector>

enum class CL_RewriteResult { Done, TempNotCreated, Failed };

// Writes lines (each ended by CR LF, as in text mode) as the new content of
// target_path. On failure the target is untouched and no temporary file
// is left.
CL_RewriteResult CL_ReplaceWithLines(const char16_t *target_path,
                                     const std::vector<std::string> &lines);
