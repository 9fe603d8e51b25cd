// The registry seam as the checks use it, over the in-memory registry: views,
// access rules, creation and removal, and the text and number reads.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/registry_memory.h"

namespace solvix {
namespace {

// Pins down the error codes and out-parameters that callers of the key interface get back. Each
// test seeds its own CMemoryRegistry through the Add and Put calls, then reaches an IRegistryKey
// through OpenKey or CreateKey and checks its answers, so no state passes from one test to the
// next. The text and number tests at the end work one layer up, where ReadRegistryText and
// ReadRegistryDword turn a raw typed value into a result or an error code.
constexpr auto kHklm = RegistryRoot::kLocalMachine;

// Builds value bytes low byte first, whatever the host's byte order. With terminate set, one zero
// unit (two bytes) follows: "abc" gives 61 00 62 00 63 00 00 00, eight bytes.
std::string Utf16(WStringView text, bool terminate) {
  std::string bytes;
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  if (terminate) bytes.append(2, '\0');
  return bytes;
}

TEST(MemoryRegistry, ViewsAreKeptApartAndTheDefaultViewIsTheRedirectedOne) {
  CMemoryRegistry registry;
  registry.AddKey(kHklm, u"Software\\Only64", kRegistryView64);
  registry.AddKey(kHklm, u"Software\\Only32", kRegistryView32);

  std::unique_ptr<IRegistryKey> key;
  // The path is in another case than the one added, so this also proves that key names match
  // without regard to case.
  EXPECT_EQ(registry.OpenKey(kHklm, u"software\\only64", kKeyRead | kRegistryView64, &key), kErrorSuccess);
  // With no view flag the lookup goes to the 32-bit view, where this key was never added.
  EXPECT_EQ(registry.OpenKey(kHklm, u"Software\\Only64", kKeyRead, &key), kErrorFileNotFound);
  EXPECT_EQ(registry.OpenKey(kHklm, u"Software\\Only32", kKeyRead, &key), kErrorSuccess);
  EXPECT_EQ(registry.OpenKey(kHklm, u"Software\\Only32", kKeyRead | kRegistryView32, &key), kErrorSuccess);
  EXPECT_EQ(registry.OpenKey(kHklm, u"Software\\Only32", kKeyRead | kRegistryView64, &key), kErrorFileNotFound);
  EXPECT_EQ(registry.OpenKey(RegistryRoot::kCurrentUser, u"Software\\Only32", kKeyRead, &key), kErrorFileNotFound);
}

TEST(MemoryRegistry, QueryAnswersMoreDataForASmallBufferWithTypeAndSize) {
  CMemoryRegistry registry;
  registry.PutString(kHklm, u"K", u"Text", u"abcdef");
  std::unique_ptr<IRegistryKey> key;
  ASSERT_EQ(registry.OpenKey(kHklm, u"K", kKeyRead, &key), kErrorSuccess);

  RegistryValue value;
  // The second argument is the room in bytes. The text needs (6 + 1) * 2 = 14 bytes, so 4 fails,
  // yet type and size are still filled in for a caller that wants to retry with enough room.
  EXPECT_EQ(key->QueryValue(u"text", 4, &value), kErrorMoreData);
  EXPECT_EQ(value.m_dwType, kRegSz);
  EXPECT_EQ(value.m_dwSize, 14u);
  EXPECT_TRUE(value.m_data.empty());
  EXPECT_EQ(key->QueryValue(u"Text", 14, &value), kErrorSuccess);
  EXPECT_EQ(value.m_data, Utf16(u"abcdef", true));
  EXPECT_EQ(key->QueryValue(u"Missing", 14, &value), kErrorFileNotFound);
}

TEST(MemoryRegistry, DeniedKeysRefuseWritesButStillRead) {
  CMemoryRegistry registry;
  registry.PutDword(kHklm, u"Locked", u"V", 7);
  registry.DenyWrite(kHklm, u"Locked");
  // Hidden is never added as a key, so the forced code has to win over "not found" when it is
  // opened below.
  registry.FailOpen(kHklm, u"Hidden", kErrorAccessDenied);

  std::unique_ptr<IRegistryKey> key;
  EXPECT_EQ(registry.OpenKey(kHklm, u"Locked", kKeyRead | kKeyWrite, &key), kErrorAccessDenied);
  EXPECT_EQ(registry.CreateKey(kHklm, u"Locked\\Child", kKeyRead | kKeyWrite, &key), kErrorAccessDenied);
  // A refused create must leave nothing behind.
  EXPECT_FALSE(registry.HasKey(kHklm, u"Locked\\Child"));
  EXPECT_EQ(registry.OpenKey(kHklm, u"Hidden", kKeyRead, &key), kErrorAccessDenied);
  ASSERT_EQ(registry.OpenKey(kHklm, u"Locked", kKeyRead, &key), kErrorSuccess);
  std::uint32_t number = 0;
  EXPECT_EQ(ReadRegistryDword(*key, u"V", &number), kErrorSuccess);
  EXPECT_EQ(number, 7u);
  EXPECT_EQ(key->SetValue(u"V", kRegDword, std::string(4, '\0')), kErrorAccessDenied);
}

TEST(MemoryRegistry, CreateMakesParentsAndDeleteTreeTakesEverythingBelow) {
  CMemoryRegistry registry;
  registry.AddKey(kHklm, u"Software");
  // The snapshot holds only Software. Comparing with it after the delete shows that A, B and C are
  // all gone and that their parent survived.
  const std::string before = registry.Dump();

  std::unique_ptr<IRegistryKey> key;
  bool created = false;
  ASSERT_EQ(registry.CreateKey(kHklm, u"Software\\A\\B\\C", kKeyRead | kKeyWrite, &key, &created), kErrorSuccess);
  EXPECT_TRUE(created);
  ASSERT_EQ(key->SetValue(u"N", kRegDword, std::string(4, '\0')), kErrorSuccess);
  // B was made on the way to C, so it is opened rather than created. The call also replaces the
  // handle to C with one to B.
  ASSERT_EQ(registry.CreateKey(kHklm, u"Software\\A\\B", kKeyRead, &key, &created), kErrorSuccess);
  EXPECT_FALSE(created);

  EXPECT_EQ(registry.DeleteKeyTree(kHklm, u"Software\\A", kRegistryViewDefault), kErrorSuccess);
  EXPECT_EQ(registry.Dump(), before);
  EXPECT_EQ(registry.DeleteKeyTree(kHklm, u"Software\\A", kRegistryViewDefault), kErrorFileNotFound);
  // A handle to a key that went away answers as Windows does.
  RegistryValue value;
  // The handle is to B, which never held N, so the deleted key must be noticed before the value
  // lookup could answer "not found".
  EXPECT_EQ(key->QueryValue(u"N", 4, &value), 1018u);
}

TEST(MemoryRegistry, SubkeysEnumerateInNameOrderWithTheirLongestName) {
  CMemoryRegistry registry;
  // Added out of order, and Root itself comes into being only as their parent.
  for (const WStringView name : {u"beta", u"Alpha", u"gamma-long"}) {
    registry.AddKey(kHklm, WString(u"Root\\") + WString(name));
  }
  std::unique_ptr<IRegistryKey> key;
  ASSERT_EQ(registry.OpenKey(kHklm, u"Root", kKeyRead, &key), kErrorSuccess);
  RegistryKeyInfo info;
  ASSERT_EQ(key->QueryInfo(&info), kErrorSuccess);
  EXPECT_EQ(info.m_dwSubKeys, 3u);
  // Counted in characters without a terminator: "gamma-long" has 10.
  EXPECT_EQ(info.m_dwMaxSubKeyLen, 10u);
  WStringArray names;
  WString name;
  for (std::uint32_t i = 0; key->EnumSubKey(i, &name) == kErrorSuccess; ++i) names.push_back(name);
  EXPECT_EQ(names, (WStringArray{u"Alpha", u"beta", u"gamma-long"}));
  // Shows that the loop above stopped at the end of the list and not on some other error.
  EXPECT_EQ(key->EnumSubKey(3, &name), kErrorNoMoreItems);
}

struct TextCase {
  const char* label;
  std::uint32_t type;
  std::string data;
  // Room in UTF-16 units, terminator included: with 4, "abc" plus its zero just fits, while "abcd"
  // needs 5 and gets kErrorMoreData.
  std::size_t maxChars;
  ErrorCode expectedCode;
  WString expectedText;
};

TEST(RegistryText, FollowsTheStringReadRules) {
  // Empty data reads as empty text, but data that is present must end in a zero unit and have an
  // even byte count. The embedded-zero case passes an explicit length of 5, since the literal
  // would otherwise end at its first zero.
  const TextCase cases[] = {
      {"plain", kRegSz, Utf16(u"C:\\Program Files", true), 4096, kErrorSuccess, u"C:\\Program Files"},
      {"expand kept as stored", kRegExpandSz, Utf16(u"%windir%\\x", true), 4096, kErrorSuccess, u"%windir%\\x"},
      {"empty data", kRegSz, std::string(), 4096, kErrorSuccess, u""},
      {"only a zero", kRegSz, Utf16(u"", true), 4096, kErrorSuccess, u""},
      {"cut at the first zero", kRegSz, Utf16(WString(u"ab\0cd", 5), true), 4096, kErrorSuccess, u"ab"},
      {"no terminating zero", kRegSz, Utf16(u"abc", false), 4096, kErrorInvalidData, u""},
      {"odd byte count", kRegSz, Utf16(u"abc", true) + "x", 4096, kErrorInvalidData, u""},
      {"another type", kRegDword, std::string(4, '\0'), 4096, kErrorInvalidData, u""},
      {"fills the buffer exactly", kRegSz, Utf16(u"abc", true), 4, kErrorSuccess, u"abc"},
      {"one character too long", kRegSz, Utf16(u"abcd", true), 4, kErrorMoreData, u""},
  };
  for (const TextCase& c : cases) {
    CMemoryRegistry registry;
    registry.PutValue(kHklm, u"K", u"V", c.type, c.data);
    std::unique_ptr<IRegistryKey> key;
    ASSERT_EQ(registry.OpenKey(kHklm, u"K", kKeyRead, &key), kErrorSuccess);
    // Starts non-empty so that the failing cases prove the output is cleared.
    WString text = u"junk";
    EXPECT_EQ(ReadRegistryText(*key, u"V", c.maxChars, &text), c.expectedCode) << c.label;
    EXPECT_EQ(text, c.expectedText) << c.label;
  }
}

TEST(RegistryDword, NeedsAFourByteDword) {
  CMemoryRegistry registry;
  registry.PutDword(kHklm, u"K", u"Flags", 0xFFFFFFFFu);
  registry.PutValue(kHklm, u"K", u"Short", kRegDword, std::string(2, '\1'));
  registry.PutString(kHklm, u"K", u"Text", u"12");
  registry.PutString(kHklm, u"K", u"One", u"1");
  registry.PutValue(kHklm, u"K", u"Wide", kRegQword, std::string(8, '\1'));
  std::unique_ptr<IRegistryKey> key;
  ASSERT_EQ(registry.OpenKey(kHklm, u"K", kKeyRead, &key), kErrorSuccess);
  std::uint32_t value = 0;
  EXPECT_EQ(ReadRegistryDword(*key, u"Flags", &value), kErrorSuccess);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  EXPECT_EQ(ReadRegistryDword(*key, u"Short", &value), kErrorInvalidData);
  // Size is judged before type: "12" with its zero takes 6 bytes, more than a four-byte read
  // holds. "1" takes exactly 4, so it gets past the size check and fails on its type.
  EXPECT_EQ(ReadRegistryDword(*key, u"Text", &value), kErrorMoreData);
  EXPECT_EQ(ReadRegistryDword(*key, u"One", &value), kErrorInvalidData);
  EXPECT_EQ(ReadRegistryDword(*key, u"Wide", &value), kErrorMoreData);
  EXPECT_EQ(ReadRegistryDword(*key, u"Missing", &value), kErrorFileNotFound);
}

}  // namespace
}  // namespace solvix
