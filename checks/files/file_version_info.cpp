/*
 * Reads a file's version resource into a fixed part and a set of named texts. Create fetches the
 * block once through m_source and takes the fixed part, the translation table and the texts from
 * it in turn, with ChooseTranslation deciding whose language the texts are in. Only a failure to
 * read the block is returned as an error; a missing fixed part or table leaves those members as
 * Reset set them.
 */
#include "checks/files/file_version_info.h"

#include <cstring>
#include <vector>

namespace solvix {

namespace {

constexpr std::size_t kFixedInfoBytes = 52;
constexpr std::uint16_t kPrimaryNeutral = 0x00;
constexpr std::uint16_t kPrimaryEnglish = 0x09;

// Entry i names the text kept in m_arrStrings[i], so a new order here moves the texts to other
// slots.
constexpr WStringView kEntryNames[CFileVersionInfo::kEntryCount] = {
    u"CompanyName",      u"FileDescription", u"FileVersion",    u"InternalName",
    u"LegalCopyright",   u"OriginalFileName", u"ProductName",   u"ProductVersion",
    u"Comments",         u"LegalTrademarks",  u"PrivateBuild",  u"SpecialBuild",
};

std::uint16_t Primary(std::uint16_t language) { return language & 0xFF; }

// The casts to unsigned char stop a byte of 0x80 or more from being sign-extended over the high
// byte.
std::uint16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

void CFileVersionInfo::Reset() {
  m_fixedInfo = VsFixedFileInfo();
  for (WString& text : m_arrStrings) text.clear();
}

// Falls from the exact language to the same primary one, then neutral, then English, then the
// first entry. A result of 0 is also given for an empty table, so callers must pass at least one
// entry.
std::size_t CFileVersionInfo::ChooseTranslation(const std::uint16_t* languages, std::size_t count,
                                                std::uint16_t userLanguage) {
  const auto find = [&](auto matches) -> std::size_t {
    for (std::size_t i = 0; i < count; ++i) {
      if (matches(languages[i])) return i;
    }
    return count;
  };
  std::size_t index = find([&](std::uint16_t l) { return l == userLanguage; });
  // For user language 0x0C07 and a table of 0x0409, 0x0407, the exact search fails and primary
  // 0x07 picks index 1.
  if (index == count) index = find([&](std::uint16_t l) { return Primary(l) == Primary(userLanguage); });
  if (index == count) index = find([](std::uint16_t l) { return Primary(l) == kPrimaryNeutral; });
  if (index == count) index = find([](std::uint16_t l) { return Primary(l) == kPrimaryEnglish; });
  return index == count ? 0 : index;
}

ErrorCode CFileVersionInfo::Create(WStringView path) {
  Reset();
  std::string block;
  const ErrorCode err = m_source.ReadVersionBlock(path, &block);
  if (err != kErrorSuccess) return err;

  std::string bytes;
  if (m_source.QueryVersionBytes(block, u"\\", &bytes) && bytes.size() == kFixedInfoBytes) {
    static_assert(sizeof(VsFixedFileInfo) == kFixedInfoBytes);
    std::memcpy(&m_fixedInfo, bytes.data(), kFixedInfoBytes);
  }

  // Fewer than four bytes hold no language and code page pair, and without one no string table can
  // be named.
  if (!m_source.QueryVersionBytes(block, u"\\VarFileInfo\\Translation", &bytes) || bytes.size() < 4) {
    return kErrorSuccess;
  }
  std::vector<std::uint16_t> languages;
  std::vector<std::uint16_t> codePages;
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    languages.push_back(Word(bytes, at));
    codePages.push_back(Word(bytes, at + 2));
  }
  const std::size_t chosen = ChooseTranslation(languages.data(), languages.size(), m_source.UserDefaultLangId());
  // Language 0x0409 with code page 1200 gives \StringFileInfo\040904B0\.
  const WString prefix = Format(u"\\StringFileInfo\\%04X%04X\\", static_cast<unsigned>(languages[chosen]),
                                static_cast<unsigned>(codePages[chosen]));
  for (int entry = 0; entry < kEntryCount; ++entry) {
    m_source.QueryVersionString(block, prefix + WString(kEntryNames[entry]), &m_arrStrings[entry]);
  }
  return kErrorSuccess;
}

}  // namespace solvix
