/*
 * Translates errno values into the program's own return codes through one switch. Several errno
 * values may share a code, so the original cannot be recovered from the result. Callers that need
 * a finer distinction, such as Disc::open_named for EBUSY, test errno themselves before falling
 * back on last_error.
 */
#include "platform/errors.h"

#include <cerrno>

namespace zvx::os {

APIRET from_errno(int error) {
  switch (error) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EIO: return ERROR_GEN_FAILURE;
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    case ESPIPE: return ERROR_SEEK;
    // EWOULDBLOCK is the same number on Linux, so a refused non-blocking flock would land here
    // unless the caller checks for it first.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    // EOPNOTSUPP has the same value on Linux; a separate case for it would not compile.
    case ENOTSUP: return ERROR_EAS_NOT_SUPPORTED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EINTR: return ERROR_INTERRUPT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EISDIR: return ERROR_NOT_REGULAR_FILE;
    case ELOOP:
    case EMLINK: return ERROR_TOO_MANY_LINKS;
    case ENODATA: return ERROR_INVALID_EA_NAME;
    case E2BIG:
    case ERANGE: return ERROR_BUFFER_OVERFLOW;
    case ECONNREFUSED: return ERROR_PIPE_NOT_CONNECTED;
    case ECONNRESET: return ERROR_BROKEN_PIPE;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOTCONN: return ERROR_PIPE_NOT_CONNECTED;
    case ESRCH: return ERROR_INVALID_PROCID;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOSYS: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// Call it right after the failure: a later library call may overwrite errno, and success does not
// reset it.
APIRET last_error() { return from_errno(errno); }

}  // namespace zvx::os
