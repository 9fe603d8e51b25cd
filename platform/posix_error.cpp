/*
 * Maps errno values to the Win32 codes that callers compare against on both systems; several errno
 * values may share one code.
 */
#include "platform/posix_error.h"

#include <cerrno>

namespace solvix {

ErrorCode ErrnoToWin32(int err) {
  switch (err) {
    case 0: return kErrorSuccess;
    // A missing parent folder also gives ENOENT, so it arrives as file not found; ENOTDIR means a
    // component used as a folder is not one.
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EEXIST: return kErrorFileExists;
    case EINVAL: return kErrorInvalidParameter;
    case ENAMETOOLONG: return kErrorInvalidName;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EISDIR: return kErrorAccessDenied;
    case EBUSY: return kErrorSharingViolation;
    case ENOSPC: return 112;  // ERROR_DISK_FULL
    case EIO: return kErrorReadFault;
    case ETIMEDOUT: return kErrorTimeout;
    case ELOOP: return kErrorCantResolveFilename;
    case ENXIO: return kErrorBadFileType;  // a FIFO without a writer, opened without blocking
    // Unlisted values still come back as an error, not as success.
    default: return kErrorInternalError;
  }
}

}  // namespace solvix
