// The compatibility-layer, TDI, Winsock, certificate, uninstall-list,
// kernel-object, DLL-export and worm keywords against the real system: the
// registry keys they read, written (and afterwards put back) by the test,
// objects the test creates and a DLL the build makes.
// winsock2.h before windows.h, which the headers below bring in.
#include <winsock2.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>

#include "checks/common/le_bytes.h"
#include "checks/winsock/winsock_catalog.h"
#include "platform/registry.h"
#include "platform/win_handle.h"
#include "tests/checks/live_harness_win.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CLiveHarness;
constexpr auto kHklm = RegistryRoot::kLocalMachine;
constexpr auto kHkcu = RegistryRoot::kCurrentUser;

// Puts the text between quotes as it is; a quote inside the text would not be escaped.
WString Quoted(const WString& text) { return u"\"" + text + u"\""; }

// Writes values and keys for one test and puts back what was there before:
// values it replaced get their old data, values and keys it made go away.
class CRegistryEdits {
 public:
  CRegistryEdits() : m_pRegistry(CreateSystemRegistry()) {}
  ~CRegistryEdits() {
    // Newest first, so that a value written twice ends with its first data: for PNP_TDI the second
    // undo brings back the test's first list, and the first undo then brings back what the system
    // had. Values are also restored before the keys made for them are deleted.
    for (auto it = m_arrUndo.rbegin(); it != m_arrUndo.rend(); ++it) (*it)();
  }
  // The undo steps hold a pointer to this object, so a copy would carry steps that work on the
  // original.
  CRegistryEdits(const CRegistryEdits&) = delete;
  CRegistryEdits& operator=(const CRegistryEdits&) = delete;

  // Writes one value and records how to undo it. A failed ASSERT leaves only this method; the
  // calling test goes on, with the failure recorded.
  void Put(RegistryRoot root, const WString& key, const WString& name, std::uint32_t type, const std::string& data,
           std::uint32_t view) {
    // Has to come before CreateKey: afterwards the key would exist, and nothing would mark it for
    // deletion.
    RememberKey(root, key, view);
    std::unique_ptr<IRegistryKey> opened;
    ASSERT_EQ(m_pRegistry->CreateKey(root, key, kKeyRead | kKeyWrite | view, &opened), kErrorSuccess) << ToUtf8(key);
    RegistryValue old;
    const bool existed = opened->QueryValue(name, 1 << 16, &old) == kErrorSuccess;
    // Recorded before the write, so a write that fails is covered as well. The key is opened again
    // when the step runs, and the old data is held by value because the locals are gone by then.
    m_arrUndo.push_back([this, root, key, name, view, existed, old] {
      std::unique_ptr<IRegistryKey> k;
      // The keyword under test may have removed the key in the meantime; then there is nothing to
      // restore.
      if (m_pRegistry->OpenKey(root, key, kKeyRead | kKeyWrite | view, &k) != kErrorSuccess) return;
      if (existed) {
        k->SetValue(name, old.m_dwType, old.m_data);
      } else {
        k->DeleteValue(name);
      }
    });
    ASSERT_EQ(opened->SetValue(name, type, data), kErrorSuccess) << ToUtf8(name);
  }
  void PutText(RegistryRoot root, const WString& key, const WString& name, const WString& text, std::uint32_t view) {
    // The terminating zero is part of the stored data: "AB" becomes 41 00 42 00 00 00.
    Put(root, key, name, kRegSz, testing::Utf16LeBytes(text + u'\0', false), view);
  }
  void PutDword(RegistryRoot root, const WString& key, const WString& name, std::uint32_t value, std::uint32_t view) {
    std::string bytes;
    // The registry keeps a DWORD with the low byte first: 0x2C becomes 2C 00 00 00.
    AppendLe32(&bytes, value);
    Put(root, key, name, kRegDword, bytes, view);
  }
  void AddKey(RegistryRoot root, const WString& key, std::uint32_t view) {
    RememberKey(root, key, view);
    std::unique_ptr<IRegistryKey> opened;
    ASSERT_EQ(m_pRegistry->CreateKey(root, key, kKeyRead | view, &opened), kErrorSuccess) << ToUtf8(key);
  }
  bool HasValue(RegistryRoot root, const WString& key, const WString& name, std::uint32_t view) {
    RegistryValue value;
    return Read(root, key, name, view, &value);
  }
  // A missing key and a missing value both give false, so callers cannot tell them apart.
  bool Read(RegistryRoot root, const WString& key, const WString& name, std::uint32_t view, RegistryValue* value) {
    std::unique_ptr<IRegistryKey> opened;
    return m_pRegistry->OpenKey(root, key, kKeyRead | view, &opened) == kErrorSuccess &&
           opened->QueryValue(name, 1 << 16, value) == kErrorSuccess;
  }

 private:
  // The first key on the path that is missing goes away at the end, with
  // everything below it.
  void RememberKey(RegistryRoot root, const WString& key, std::uint32_t view) {
    // Tries the path from the root downwards. With A\B\C where only A exists, A opens, A\B is not
    // found, and the undo step deletes A\B with C below it. If the whole path exists, nothing is
    // recorded.
    WString prefix;
    for (const WString& part : Split(key, u'\\')) {
      prefix += prefix.empty() ? part : u"\\" + part;
      std::unique_ptr<IRegistryKey> opened;
      // Only "not found" marks a key as new. A key that fails to open for another reason, such as
      // denied access, may have been there before and must not be deleted.
      if (m_pRegistry->OpenKey(root, prefix, kKeyRead | view, &opened) == kErrorFileNotFound) {
        m_arrUndo.push_back([this, root, prefix, view] { m_pRegistry->DeleteKeyTree(root, prefix, view); });
        return;
      }
    }
  }

  std::unique_ptr<IRegistry> m_pRegistry;
  // The steps use m_pRegistry, which is still alive when they run: the destructor's body comes
  // before the members are destroyed.
  std::vector<std::function<void()>> m_arrUndo;
};

// --- compatibility layers ------------------------------------------------------------

constexpr WStringView kLayers = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

TEST(ObjectChecksWin, CompatibilityLayersOfListedProgramsUnderBothRoots) {
  CLiveHarness h;
  CRegistryEdits edits;
  const WString layers(kLayers);
  // The value's name is the program's path and its data the chosen layers; this is the native
  // view, where the keyword looks.
  const auto layer = [&](RegistryRoot root, const WString& program, const WString& data = u"~ WINXPSP3") {
    edits.PutText(root, layers, program, data, kRegistryView64);
  };
  const auto has = [&](RegistryRoot root, const WString& program) {
    return edits.HasValue(root, layers, program, kRegistryView64);
  };
  layer(kHkcu, u"C:\\Games\\MapleStory\\MapleStory.exe");
  // In capitals, and still to be found: the DEL run below removes it.
  layer(kHkcu, u"C:\\Tools\\IEXPLORE.EXE");
  layer(kHkcu, u"C:\\Program Files\\Bosch\\Diagnostics\\tool.exe");
  // The data names iexplore.exe but the path does not. The entry outlives each DEL run below, so
  // the match is made on the value's name and not on its data.
  layer(kHkcu, u"C:\\SolvixTest\\legacy.exe", u"~ RUNASADMIN WINXPSP3 iexplore.exe");
  layer(kHklm, u"C:\\KIWOOM\\bin\\nkrunlite.exe");
  // A program that is not on the keyword's list; it has to survive the run that clears the
  // machine's key.
  layer(kHklm, u"C:\\SolvixTest\\regedit.exe");
  // On a 64-bit system Windows keeps the settings in the native view; the
  // redirected one is not looked at.
  edits.PutText(kHklm, layers, u"C:\\Tools\\javaw.exe", u"~ WINXPSP3", kRegistryView32);

  // A verify run and "PASS" find them and change nothing.
  EXPECT_EQ(h.Outcome(u"check_compatibility_list", u"\"DEL\"", RunKind::kVerify), 1);
  EXPECT_EQ(h.Outcome(u"check_compatibility_list", u"\"PASS\""), 1);
  EXPECT_TRUE(has(kHkcu, u"C:\\Games\\MapleStory\\MapleStory.exe"));
  EXPECT_TRUE(has(kHklm, u"C:\\KIWOOM\\bin\\nkrunlite.exe"));

  // "DEL" empties the user's key of its matches and does not reach the
  // machine's until the user's has none.
  EXPECT_EQ(h.Outcome(u"check_compatibility_list", u"\"DEL\""), 1);
  EXPECT_FALSE(has(kHkcu, u"C:\\Games\\MapleStory\\MapleStory.exe"));
  EXPECT_FALSE(has(kHkcu, u"C:\\Tools\\IEXPLORE.EXE"));
  EXPECT_FALSE(has(kHkcu, u"C:\\Program Files\\Bosch\\Diagnostics\\tool.exe"));
  EXPECT_TRUE(has(kHkcu, u"C:\\SolvixTest\\legacy.exe"));
  EXPECT_TRUE(has(kHklm, u"C:\\KIWOOM\\bin\\nkrunlite.exe"));
  // The user's key has no match left, so this run goes on to the machine's key and removes the
  // entry there.
  EXPECT_EQ(h.Outcome(u"check_compatibility_list", u"\"DEL\""), 1);
  EXPECT_FALSE(has(kHklm, u"C:\\KIWOOM\\bin\\nkrunlite.exe"));
  EXPECT_TRUE(has(kHklm, u"C:\\SolvixTest\\regedit.exe"));
  // With both keys cleared of matches the outcome is 0, although unlisted programs and the
  // redirected view still hold entries.
  EXPECT_EQ(h.Outcome(u"check_compatibility_list", u"\"DEL\""), 0);
  EXPECT_TRUE(has(kHkcu, u"C:\\SolvixTest\\legacy.exe"));
  EXPECT_TRUE(edits.HasValue(kHklm, layers, u"C:\\Tools\\javaw.exe", kRegistryView32));
  // The action word is compared with its case: "del" is a bad line, not a deletion.
  EXPECT_EQ(h.Code(u"check_compatibility_list_and", u"\"del\""), kErrorBadFormat);
}

// --- TDI load order -----------------------------------------------------------------

std::string TagList(std::initializer_list<std::uint32_t> tags) {
  // Layout of a group order value: the count, then the tags, each as 32 bits with the low byte
  // first. {0x10, 0x21} gives 02 00 00 00, 10 00 00 00, 21 00 00 00.
  std::string bytes;
  AppendLe32(&bytes, static_cast<std::uint32_t>(tags.size()));
  for (const std::uint32_t tag : tags) AppendLe32(&bytes, tag);
  return bytes;
}

bool ReportsVistaOr7() {
  OSVERSIONINFOW info{};
  // GetVersionExW reads the size to learn which structure it was given, so it has to be set before
  // the call.
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&info);
#pragma GCC diagnostic pop
  // Versions 6.0 and 6.1. Should the call fail, the zeroed structure holds 0.0 and the answer is
  // false.
  return info.dwMajorVersion == 6 && info.dwMinorVersion <= 1;
}

TEST(ObjectChecksWin, ThePnpTdiListBeforeAndAfter) {
  CLiveHarness h;
  CRegistryEdits edits;
  const WString order = u"System\\CurrentControlSet\\Control\\GroupOrderList";
  // The two tags whose order matters below: 0x2C belongs to KMonTDLH and 0x21 to TDX.
  edits.PutDword(kHklm, u"System\\CurrentControlSet\\Services\\KMonTDLH", u"Tag", 0x2C, kRegistryView32);
  edits.PutDword(kHklm, u"System\\CurrentControlSet\\Services\\TDX", u"Tag", 0x21, kRegistryView32);
  // Reads the list back from the registry and also checks that the repair left it a binary value.
  const auto list = [&] {
    RegistryValue value;
    EXPECT_TRUE(edits.Read(kHklm, order, u"PNP_TDI", kRegistryView32, &value));
    EXPECT_EQ(value.m_dwType, kRegBinary);
    return value.m_data;
  };
  // 0x21 stands before 0x2C, so TDX comes first; that order is accepted and the list stays as it
  // is.
  edits.Put(kHklm, order, u"PNP_TDI", kRegBinary, TagList({0x10, 0x21, 0x2C, 0x30}), kRegistryView32);
  EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 0);
  EXPECT_EQ(list(), TagList({0x10, 0x21, 0x2C, 0x30}));

  // Now 0x2C stands in front of 0x21, the order the keyword is to repair.
  const std::string misplaced = TagList({0x2C, 0x10, 0x21, 0x30});
  edits.Put(kHklm, order, u"PNP_TDI", kRegBinary, misplaced, kRegistryView32);
  // On other versions even the misplaced list counts as good and is left alone. That is checked
  // before the rest is skipped, since GTEST_SKIP returns from the test.
  if (!ReportsVistaOr7()) {
    EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 0);
    EXPECT_EQ(list(), misplaced);
    GTEST_SKIP() << "this Wine does not report Windows Vista or 7";
  }
  // A verify run reports the fault with 1 but must not write, so the misplaced list is still
  // there.
  EXPECT_EQ(h.Outcome(u"check_tdi", u"repair", RunKind::kVerify), 1);
  EXPECT_EQ(list(), misplaced);
  EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 1);
  // The repair takes 0x2C out and does not move it; the leading count drops from 4 to 3 with it.
  EXPECT_EQ(list(), TagList({0x10, 0x21, 0x30}));
  // A list without the tag counts as good, so a second repair finds nothing to do.
  EXPECT_EQ(h.Outcome(u"check_tdi", u"repair"), 0);
}

// --- Winsock providers --------------------------------------------------------------

static_assert(sizeof(WSAPROTOCOL_INFOW) + kPackedCatalogPathBytes == kPackedCatalogItemBytes);
// The name's offset within the item is the path's length plus its offset in the structure, here
// 260 + 116 = 376. If either layout shifted, the build would stop here.
static_assert(offsetof(WSAPROTOCOL_INFOW, szProtocol) + kPackedCatalogPathBytes == kProtocolNameOffset);

std::string PackedItem(const char* path, const wchar_t* name, std::size_t extra = 0) {
  // The path field has a fixed length and is filled with zeros after the text. The path has to be
  // shorter than the field, because the copy below does not check it.
  std::string item(kPackedCatalogPathBytes, '\0');
  std::copy(path, path + strlen(path), item.begin());
  WSAPROTOCOL_INFOW info{};
  info.iAddressFamily = AF_INET;
  info.iSocketType = SOCK_STREAM;
  info.iProtocol = IPPROTO_TCP;
  // Copies at most 255 characters into an array of 256; the structure was zeroed, so the last one
  // stays a terminator.
  wcsncpy(info.szProtocol, name, WSAPROTOCOL_LEN);
  item.append(reinterpret_cast<const char*>(&info), sizeof info);
  // Extra bytes make an item of the wrong size: 888 + 4 = 892.
  item.append(extra, '\0');
  return item;
}

TEST(ObjectChecksWin, WinsockProvidersOfCatalogsTheTestWrites) {
  CLiveHarness h;
  CRegistryEdits edits;
  const WString parameters(kWinsockParametersKey);
  // Both current catalogs are pointed at keys of the test's own, so the system's entries are not
  // touched. The undo steps put the old names back.
  edits.PutText(kHklm, parameters, u"Current_NameSpace_Catalog", u"SolvixTest_NameSpace", kRegistryView32);
  edits.PutText(kHklm, parameters, u"Current_Protocol_Catalog", u"SolvixTest_Protocol", kRegistryView32);
  const WString nameSpace = parameters + u"\\SolvixTest_NameSpace\\Catalog_Entries64\\000000000001";
  edits.PutText(kHklm, nameSpace, u"DisplayString", u"Vaultline Name Resolver", kRegistryView32);
  edits.PutText(kHklm, nameSpace, u"LibraryPath", u"C:\\Quorin\\vlnsp.dll", kRegistryView32);
  const WString protocols = parameters + u"\\SolvixTest_Protocol\\Catalog_Entries\\";
  edits.Put(kHklm, protocols + u"000000000001", u"PackedCatalogItem", kRegBinary,
            PackedItem("%SystemRoot%\\system32\\mswsock.dll", L"MSAFD Tcpip [TCP/IP]"), kRegistryView32);
  edits.Put(kHklm, protocols + u"000000000002", u"PackedCatalogItem", kRegBinary,
            PackedItem("C:\\NPKI\\npnlsp.dll", L"nProtect Netizen LSP", 4), kRegistryView32);

  // The provider's name is compared without regard to case.
  EXPECT_EQ(h.Outcome(u"exist_lsp", u"\"msafd tcpip [tcp/ip]\""), 1);
  EXPECT_EQ(h.Outcome(u"exist_lsp", u"\"Vaultline Name Resolver\""), 1);
  // The entry of 892 bytes is another layout: not read.
  EXPECT_EQ(h.Outcome(u"exist_lsp", u"\"nProtect Netizen LSP\""), 0);
  // Only the display name counts; the path of the library is not searched.
  EXPECT_EQ(h.Outcome(u"exist_lsp", u"\"C:\\Quorin\\vlnsp.dll\""), 0);
}

// --- untrusted publishers -----------------------------------------------------------

std::string Record(std::uint32_t id, std::string_view data) {
  // A record is its id, the number 1 and the data's length, each as 32 bits, and then the data.
  // Two bytes of data under id 11 give 0B 00 00 00, 01 00 00 00, 02 00 00 00 and the two bytes, 14
  // in all.
  std::string bytes;
  AppendLe32(&bytes, id);
  AppendLe32(&bytes, 1);
  AppendLe32(&bytes, static_cast<std::uint32_t>(data.size()));
  return bytes.append(data);
}

std::string WideZ(const WString& text) { return testing::Utf16LeBytes(text + u'\0', false); }

TEST(ObjectChecksWin, CertificateBlobsOfTheDisallowedStore) {
  CLiveHarness h;
  CRegistryEdits edits;
  const WString store = u"SOFTWARE\\Microsoft\\SystemCertificates\\Disallowed\\Certificates\\";
  // The name lies in the second of three records, so the reader has to step over the first by its
  // length: 12 + 20 bytes, which puts the name's record at offset 32.
  edits.Put(kHklm, store + u"5A0C5F0D6C10F5DF7F94D3E4C4D4C1A2B3C4D5E6", u"Blob", kRegBinary,
            Record(3, std::string(20, '\x5A')) + Record(11, WideZ(u"Quorin Inc. Code Signing")) +
                Record(32, std::string(400, '\x30')),
            kRegistryView32);
  // The last record of this one runs past the end of the blob.
  edits.Put(kHklm, store + u"6B1D6A1E7D21A6EA8AA5E4F5D5E5D2B3C4D5E6F7", u"Blob", kRegBinary,
            Record(3, std::string(20, '\x6B')) + Record(13, WideZ(u"Superfish, Inc.")).substr(0, 24),
            kRegistryView32);
  // Part of the name is enough, in any case: "quorin inc" is found in "Quorin Inc. Code Signing".
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"quorin inc\""), 1);
  // The cut record states 32 bytes of data, but only 12 follow its header. The name it begins is
  // not reported, and the damaged blob does not make the line fail.
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"Superfish\""), 0);
  EXPECT_EQ(h.Outcome(u"exist_untrusted_publisher", u"\"DigiNotar\""), 0);
}

// --- uninstall list ------------------------------------------------------------------

TEST(ObjectChecksWin, UninstallKeysOfTheRedirectedView) {
  CLiveHarness h;
  CRegistryEdits edits;
  const WString uninstall = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  edits.PutText(kHklm, uninstall + u"{5D1A0C3E-9B7F-4E21-8C55-1F0A2B3C4D5E}", u"DisplayName", u"SolvixTest 32",
                kRegistryView32);
  edits.PutText(kHklm, uninstall + u"SolvixTest64Only", u"DisplayName", u"SolvixTest 64", kRegistryView64);
  // The key's own name is what is compared, without regard to case.
  EXPECT_EQ(h.Outcome(u"exist_install", u"\"{5d1a0c3e-9b7f-4e21-8c55-1f0a2b3c4d5e}\""), 1);
  // The display name is not searched, although this very entry has it.
  EXPECT_EQ(h.Outcome(u"exist_install", u"\"SolvixTest 32\""), 0);
  // This key was written only to the 64-bit view, which the keyword does not read.
  EXPECT_EQ(h.Outcome(u"exist_install", u"\"SolvixTest64Only\""), 0);
}

// --- kernel objects ------------------------------------------------------------------

WString UniqueName(const char16_t* kind) { return Format(u"SolvixTest-%s-%u", kind, GetCurrentProcessId()); }

TEST(ObjectChecksWin, KernelObjectsTheTestCreates) {
  CLiveHarness h;
  // The process id in each name keeps two runs at the same time from meeting each other's objects.
  const WString event = UniqueName(u"event");
  const WString mutex = UniqueName(u"mutex");
  const WString semaphore = UniqueName(u"semaphore");
  // The handles have to stay open until the last line has run: a named object disappears when its
  // last handle is closed.
  const win::CScopedHandle e(CreateEventW(nullptr, TRUE, FALSE, win::W(event)));
  const win::CScopedHandle m(CreateMutexW(nullptr, FALSE, win::W(mutex)));
  const win::CScopedHandle s(CreateSemaphoreW(nullptr, 1, 4, win::W(semaphore)));
  ASSERT_TRUE(e && m && s);
  const struct {
    const char16_t* keyword;
    WString params;
    std::int32_t outcome;
  } cases[] = {
      {u"exist_kernel_object", Quoted(event) + u" \"event\"", 1},
      {u"exist_kernel_object", Quoted(mutex) + u" \"Mutex\"", 1},
      {u"exist_kernel_object", Quoted(semaphore) + u" \"SEMAPHORE\"", 1},
      {u"not_exist_kernel_object", Quoted(mutex) + u" \"mutex\"", 0},
      // A name of another kind of object.
      {u"exist_kernel_object", Quoted(event) + u" \"mutex\"", 0},
      {u"not_exist_kernel_object", Quoted(UniqueName(u"missing")) + u" \"event\"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(h.Outcome(c.keyword, c.params), c.outcome) << ToUtf8(c.params);
  // A kind that the keyword does not know is a bad line, while a known kind that does not fit the
  // object only counts as absent.
  EXPECT_EQ(h.Code(u"exist_kernel_object_and", Quoted(event) + u" \"timer\""), kErrorBadFormat);
}

TEST(ObjectChecksWin, AnObjectThatRefusesFullAccessCountsAsAbsent) {
  CLiveHarness h;
  const WString name = UniqueName(u"guarded");
  // Everyone may wait on it, nobody may do more.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A protected access list with one entry: Everyone (WD) is allowed 0x100000, which is
  // SYNCHRONIZE. Full access asks for more than that and is refused.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;0x100000;;;WD)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  // The descriptor comes from LocalAlloc, so it is freed as local memory; it has to live until
  // CreateEventW has used it.
  const win::CScopedLocal owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const win::CScopedHandle guarded(CreateEventW(&attributes, TRUE, FALSE, win::W(name)));
  ASSERT_TRUE(guarded);
  // Shows that the object exists and can be reached by name, so that a refusal further down is
  // about access and not about the name.
  const win::CScopedHandle waitOnly(OpenEventW(SYNCHRONIZE, FALSE, win::W(name)));
  ASSERT_TRUE(waitOnly) << "the object opens for waiting";
  // The same open with full access. If the system grants it, the case cannot be set up here and
  // the test is skipped.
  const win::CScopedHandle full(OpenEventW(EVENT_ALL_ACCESS, FALSE, win::W(name)));
  if (full) GTEST_SKIP() << "this Wine grants full access against the object's security";
  // The object is there, but both keywords treat one that refuses full access as missing.
  EXPECT_EQ(h.Outcome(u"exist_kernel_object", Quoted(name) + u" \"event\""), 0);
  EXPECT_EQ(h.Outcome(u"not_exist_kernel_object", Quoted(name) + u" \"event\""), 1);
}

// --- DLL exports ---------------------------------------------------------------------

TEST(ObjectChecksWin, ExportsOfADllTheBuildMakes) {
  CLiveHarness h;
  const WString dll = testing::BinFolderW() + u"\\sx_version_fixture.dll";
  const WString missing = testing::BinFolderW() + u"\\sx_no_such_fixture.dll";
  // A backslash after the file name does no harm; the DLL still loads.
  EXPECT_EQ(h.Outcome(u"exist_api", Quoted(dll + u"\\") + u" \"SolvixVersionFixture\""), 1);
  EXPECT_EQ(h.Outcome(u"not_exist_api", Quoted(dll) + u" \"SolvixVersionFixture\""), 0);
  EXPECT_EQ(h.Outcome(u"exist_api", Quoted(dll) + u" \"SolvixMissingExport\""), 0);
  EXPECT_EQ(h.Outcome(u"not_exist_api", Quoted(dll) + u" \"SolvixMissingExport\""), 1);
  // A DLL that does not load gives 0 for both keywords. not_exist_api is therefore not the plain
  // opposite of exist_api: it needs a DLL that loads and lacks the function.
  EXPECT_EQ(h.Outcome(u"exist_api", Quoted(missing) + u" \"SolvixVersionFixture\""), 0);
  EXPECT_EQ(h.Outcome(u"not_exist_api", Quoted(missing) + u" \"SolvixVersionFixture\""), 0);
  // The DLL was freed again.
  EXPECT_EQ(GetModuleHandleW(win::W(dll)), nullptr);
}

// --- the worm check ------------------------------------------------------------------

TEST(ObjectChecksWin, ConfickerCheckAsFarAsThisSystemGrantsARawSocket) {
  CLiveHarness h;
  WSADATA data;
  // Winsock is started only for this probe and stopped again before the keyword runs, so the
  // keyword cannot lean on the probe's start.
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  // Opening a raw socket usually takes administrator rights, so the test first finds out which of
  // the two results it has to expect.
  const SOCKET raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  const bool granted = raw != INVALID_SOCKET;
  if (granted) closesocket(raw);
  WSACleanup();
  if (!granted) {
    // Without the raw socket the check cannot run.
    EXPECT_EQ(h.Code(u"is_conficker_check_and", u"\"localhost\""), kErrorBadFormat);
    // The same error as for the name that resolves: without the socket, the name makes no
    // difference.
    EXPECT_EQ(h.Code(u"is_conficker_check_and", u"\"solvix-test.invalid\""), kErrorBadFormat);
    GTEST_SKIP() << "no raw ICMP socket here: the lookup itself was not reached";
  }
  // A name that resolves gives 0 and one that does not gives 1.
  EXPECT_EQ(h.Outcome(u"is_conficker_check", u"\"localhost\""), 0);
  EXPECT_EQ(h.Outcome(u"is_conficker_check", u"\"solvix-test.invalid\""), 1);
}

}  // namespace
}  // namespace solvix
