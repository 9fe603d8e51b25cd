// Win32 error codes as the engine and the checks return them.
//
// Every operation reports failure as one of these values (an unsigned 32-bit
// Win32 error code); 0 is success. The names mirror the Win32 constants so that
// a reader who knows Windows recognises them, but they live in our namespace so
// that the portable core never needs <windows.h>.
#pragma once

#include <cstdint>

namespace solvix {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kErrorSuccess = 0;
inline constexpr ErrorCode kErrorFileNotFound = 2;
inline constexpr ErrorCode kErrorPathNotFound = 3;
inline constexpr ErrorCode kErrorAccessDenied = 5;
inline constexpr ErrorCode kErrorInvalidHandle = 6;
inline constexpr ErrorCode kErrorNotEnoughMemory = 8;
inline constexpr ErrorCode kErrorBadFormat = 11;
inline constexpr ErrorCode kErrorInvalidData = 13;
inline constexpr ErrorCode kErrorNoMoreFiles = 18;
inline constexpr ErrorCode kErrorWriteFault = 29;
inline constexpr ErrorCode kErrorReadFault = 30;
inline constexpr ErrorCode kErrorSharingViolation = 32;
inline constexpr ErrorCode kErrorLockViolation = 33;
inline constexpr ErrorCode kErrorHandleEof = 38;
inline constexpr ErrorCode kErrorNotSupported = 50;
inline constexpr ErrorCode kErrorFileExists = 80;
inline constexpr ErrorCode kErrorInvalidParameter = 87;
inline constexpr ErrorCode kErrorInsufficientBuffer = 122;
inline constexpr ErrorCode kErrorInvalidName = 123;
inline constexpr ErrorCode kErrorProcNotFound = 127;
inline constexpr ErrorCode kErrorDirNotEmpty = 145;
inline constexpr ErrorCode kErrorBadPathName = 161;
// A pipe, a device or a socket where a file was to be read.
inline constexpr ErrorCode kErrorBadFileType = 222;
inline constexpr ErrorCode kErrorFileTooLarge = 223;
inline constexpr ErrorCode kErrorAlreadyExists = 183;
// A file of a signed folder that its signed manifest does not vouch for.
inline constexpr ErrorCode kErrorInvalidImageHash = 577;
inline constexpr ErrorCode kErrorMoreData = 234;
inline constexpr ErrorCode kErrorNoMoreItems = 259;
inline constexpr ErrorCode kErrorDirectory = 267;
inline constexpr ErrorCode kErrorTimeout = 1460;
inline constexpr ErrorCode kErrorNotFound = 1168;
inline constexpr ErrorCode kErrorNoMatch = 1169;
inline constexpr ErrorCode kErrorCancelled = 1223;
inline constexpr ErrorCode kErrorAlreadyInitialized = 1247;
inline constexpr ErrorCode kErrorInternalError = 1359;
inline constexpr ErrorCode kErrorUnknownProduct = 1605;
// Too many symbolic links (or reparse points) on the way to a file: a loop.
inline constexpr ErrorCode kErrorCantResolveFilename = 1921;
inline constexpr ErrorCode kErrorFunctionNotCalled = 1626;

// The Win32 name of a code ("ERROR_BAD_FORMAT"); null for a code this table
// does not know.
constexpr const char* ErrorName(ErrorCode code) {
  switch (code) {
    case kErrorSuccess: return "ERROR_SUCCESS";
    case kErrorFileNotFound: return "ERROR_FILE_NOT_FOUND";
    case kErrorPathNotFound: return "ERROR_PATH_NOT_FOUND";
    case kErrorAccessDenied: return "ERROR_ACCESS_DENIED";
    case kErrorInvalidHandle: return "ERROR_INVALID_HANDLE";
    case kErrorNotEnoughMemory: return "ERROR_NOT_ENOUGH_MEMORY";
    case kErrorBadFormat: return "ERROR_BAD_FORMAT";
    case kErrorInvalidData: return "ERROR_INVALID_DATA";
    case kErrorNoMoreFiles: return "ERROR_NO_MORE_FILES";
    case kErrorWriteFault: return "ERROR_WRITE_FAULT";
    case kErrorReadFault: return "ERROR_READ_FAULT";
    case kErrorSharingViolation: return "ERROR_SHARING_VIOLATION";
    case kErrorHandleEof: return "ERROR_HANDLE_EOF";
    case kErrorNotSupported: return "ERROR_NOT_SUPPORTED";
    case kErrorFileExists: return "ERROR_FILE_EXISTS";
    case kErrorInvalidParameter: return "ERROR_INVALID_PARAMETER";
    case kErrorInsufficientBuffer: return "ERROR_INSUFFICIENT_BUFFER";
    case kErrorInvalidName: return "ERROR_INVALID_NAME";
    case kErrorProcNotFound: return "ERROR_PROC_NOT_FOUND";
    case kErrorDirNotEmpty: return "ERROR_DIR_NOT_EMPTY";
    case kErrorBadFileType: return "ERROR_BAD_FILE_TYPE";
    case kErrorAlreadyExists: return "ERROR_ALREADY_EXISTS";
    case kErrorMoreData: return "ERROR_MORE_DATA";
    case kErrorInvalidImageHash: return "ERROR_INVALID_IMAGE_HASH";
    case kErrorFileTooLarge: return "ERROR_FILE_TOO_LARGE";
    case kErrorNoMoreItems: return "ERROR_NO_MORE_ITEMS";
    case kErrorDirectory: return "ERROR_DIRECTORY";
    case kErrorTimeout: return "ERROR_TIMEOUT";
    case kErrorNotFound: return "ERROR_NOT_FOUND";
    case kErrorNoMatch: return "ERROR_NO_MATCH";
    case kErrorCancelled: return "ERROR_CANCELLED";
    case kErrorAlreadyInitialized: return "ERROR_ALREADY_INITIALIZED";
    case kErrorInternalError: return "ERROR_INTERNAL_ERROR";
    case kErrorUnknownProduct: return "ERROR_UNKNOWN_PRODUCT";
    case kErrorCantResolveFilename: return "ERROR_CANT_RESOLVE_FILENAME";
    case kErrorFunctionNotCalled: return "ERROR_FUNCTION_NOT_CALLED";
    default: return nullptr;
  }
}

}  // namespace solvix
