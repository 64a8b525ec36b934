// SPDX-License-Identifier: MIT
// Why a write to an output stream failed, the same way on every system.
#pragma once

namespace QuorvaneCli {

// The errno of the write or flush that has just failed, EIO when it set none. A pipe whose
// reader has gone gives EPIPE everywhere: on Windows the C run time reports it as EINVAL, and
// the system's own error says what happened (ERROR_NO_DATA; ERROR_PIPE_NOT_CONNECTED under
// Wine, ERROR_BROKEN_PIPE for some pipes). Call it
// straight after the failed call, before anything else can change errno or the system error.
[[nodiscard]] int FailedWriteError();

} // namespace QuorvaneCli
