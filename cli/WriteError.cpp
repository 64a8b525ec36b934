// SPDX-License-Identifier: MIT
#include "WriteError.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace QuorvaneCli {

int FailedWriteError()
{
    const int error = errno;
#ifdef _WIN32
    const DWORD system = GetLastError();
    if ((error == EINVAL || error == EPIPE || error == 0) &&
        (system == ERROR_NO_DATA || system == ERROR_BROKEN_PIPE ||
         system == ERROR_PIPE_NOT_CONNECTED)) {
        return EPIPE;
    }
#endif
    return error != 0 ? error : EIO;
}

} // namespace QuorvaneCli
