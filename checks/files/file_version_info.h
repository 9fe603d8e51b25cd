// The version resource of a file: the fixed information and the string table
// of the translation that suits the user best.
#pragma once

#include <cstdint>

#include "platform/errors.h"
#include "platform/file_info.h"
#include "text/text.h"

namespace solvix {

// VS_FIXEDFILEINFO.
struct VsFixedFileInfo {
  std::uint32_t dwSignature = 0;
  std::uint32_t dwStrucVersion = 0;
  std::uint32_t dwFileVersionMS = 0;
  std::uint32_t dwFileVersionLS = 0;
  std::uint32_t dwProductVersionMS = 0;
  std::uint32_t dwProductVersionLS = 0;
  std::uint32_t dwFileFlagsMask = 0;
  std::uint32_t dwFileFlags = 0;
  std::uint32_t dwFileOS = 0;
  std::uint32_t dwFileType = 0;
  std::uint32_t dwFileSubtype = 0;
  std::uint32_t dwFileDateMS = 0;
  std::uint32_t dwFileDateLS = 0;
};

class CFileVersionInfo {
 public:
  explicit CFileVersionInfo(IFileVersionSource& source) : m_source(source) {}

  void Reset();
  // Reads the file's version resource. The Win32 code of the failing read
  // when the file has none; 0 otherwise, with every entry that could not be
  // read left empty.
  ErrorCode Create(WStringView path);

  const VsFixedFileInfo& FixedInfo() const { return m_fixedInfo; }
  std::uint16_t FileMajor() const { return static_cast<std::uint16_t>(m_fixedInfo.dwFileVersionMS >> 16); }
  std::uint16_t FileMinor() const { return static_cast<std::uint16_t>(m_fixedInfo.dwFileVersionMS & 0xFFFF); }
  std::uint16_t FileBuild() const { return static_cast<std::uint16_t>(m_fixedInfo.dwFileVersionLS >> 16); }
  std::uint16_t FileRevision() const { return static_cast<std::uint16_t>(m_fixedInfo.dwFileVersionLS & 0xFFFF); }

  // The string-table entries, in their table order.
  enum Entry {
    kCompanyName,
    kFileDescription,
    kFileVersion,
    kInternalName,
    kLegalCopyright,
    kOriginalFileName,
    kProductName,
    kProductVersion,
    kComments,
    kLegalTrademarks,
    kPrivateBuild,
    kSpecialBuild,
    kEntryCount
  };
  const WString& Get(Entry entry) const { return m_arrStrings[entry]; }
  const WString& FileDescription() const { return Get(kFileDescription); }

  // The translation to read among (language, code page) pairs: the user's
  // language; else one of its primary language; else a neutral one; else
  // English; else the first. Returns the index in the list.
  static std::size_t ChooseTranslation(const std::uint16_t* languages, std::size_t count, std::uint16_t userLanguage);

 private:
  IFileVersionSource& m_source;
  VsFixedFileInfo m_fixedInfo;
  WString m_arrStrings[kEntryCount];
};

}  // namespace solvix
