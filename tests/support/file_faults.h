// Stand-ins for the fsync and rename of the file-operation seam
// (kavo::platform::Fs_Ops) that fail with the given errno.
#pragma once

#include <cerrno>

namespace kavo::test {

template <int Error>
int FailFsync(int)
{
    errno = Error;
    return -1;
}

template <int Error>
int FailRename(const char *, const char *)
{
    errno = Error;
    return -1;
}

}  // namespace kavo::test
