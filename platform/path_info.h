// What the file system says about a path: its full form, the volume that holds
// it, the name it stores, its last-write time.
#pragma once

#include <cstdint>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// GetVolumeInformationW file-system flags (the ones the program looks at).
inline constexpr std::uint32_t kFsCaseSensitiveSearch = 0x00000001;  // FILE_CASE_SENSITIVE_SEARCH
inline constexpr std::uint32_t kFsCasePreservedNames = 0x00000002;   // FILE_CASE_PRESERVED_NAMES
inline constexpr std::uint32_t kFsUnicodeOnDisk = 0x00000004;        // FILE_UNICODE_ON_DISK

// A path as this system writes it, for the user to read: the program forms
// paths with backslashes on every system, so on Linux they become slashes
// (as the file calls read them), and on Windows slashes become backslashes.
WString DisplayPath(WStringView path);

// GetFullPathNameW: the absolute path with "." and ".." resolved. The file
// need not exist. On Linux the separators are slashes.
ErrorCode GetFullPath(WStringView path, WString* fullPath);

// The root of the volume a full path lies on: "C:\\", "\\\\server\\share\\",
// or "/" for a POSIX path; empty when the path has none of these forms.
WString VolumeRootOf(WStringView fullPath);

// GetVolumeInformationW's file-system flags for a volume root.
ErrorCode GetVolumeFlags(WStringView rootPath, std::uint32_t* flags);

// The last component of an existing path as the file system stores it (its
// long name, in its stored case). 2 when it does not exist.
ErrorCode GetStoredFileName(WStringView path, WString* name);

// Last-write time as a Windows FILETIME value (100 ns units since 1601).
ErrorCode GetFileLastWriteTime(WStringView path, std::uint64_t* fileTime);

}  // namespace solvix
