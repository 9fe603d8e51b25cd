// What the file checks read from files beyond their status: the link time
// stamp of a PE image and the version resource.
//
// The time stamp is read by portable code over the file's bytes, so it works
// the same everywhere. Version resources are the system's: on Windows
// GetFileVersionInfoW and VerQueryValueW; on Linux no file has one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// Reads `size` bytes at `offset` into *out; false when they are not all there.
using ByteReader = std::function<bool(std::uint64_t offset, std::uint32_t size, std::string* out)>;

// The TimeDateStamp of a PE image's file header: the image starts with "MZ",
// the 32-bit offset at byte 60 points at "PE\0\0", and the stamp is the
// 32-bit value 8 bytes after that signature. False for anything else.
bool ParsePeLinkTimeStamp(const ByteReader& read, std::uint32_t* stamp);

// The same for a file, opened shared for reading. 2 for a missing or
// unreadable file and for one that is no PE image.
ErrorCode ReadPeLinkTimeStamp(WStringView path, std::uint32_t* stamp);

// The version resource of files, and the user's default language that picks
// among its translations.
class IFileVersionSource {
 public:
  virtual ~IFileVersionSource() = default;
  // The whole version block of a file; the Win32 code of the failing call
  // when the file has none (2 for a missing file, 1813 for one without a
  // version resource).
  virtual ErrorCode ReadVersionBlock(WStringView path, std::string* block) = 0;
  // The bytes of a binary value of the block ("\\", "\\VarFileInfo\\Translation").
  virtual bool QueryVersionBytes(const std::string& block, WStringView subBlock, std::string* bytes) = 0;
  // A string value ("\\StringFileInfo\\040904B0\\FileDescription").
  virtual bool QueryVersionString(const std::string& block, WStringView subBlock, WString* text) = 0;
  // GetUserDefaultLangID.
  virtual std::uint16_t UserDefaultLangId() = 0;
};

std::unique_ptr<IFileVersionSource> CreateSystemFileVersionSource();

}  // namespace solvix
