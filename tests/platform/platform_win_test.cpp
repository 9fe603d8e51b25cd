// The registry, file, signature, process, check-marker and download seams
// against the real system (under Wine in the build).
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <wininet.h>

#include <algorithm>
#include <vector>

#include "platform/check_marker.h"
#include "platform/download.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/file_map.h"
#include "platform/folder.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/trust.h"
#include "platform/win_handle.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::BinFolderW;

constexpr std::uint32_t kFixtureStamp = 0x4B3D3B00;  // the fixture's link time, set by the build

WString FixtureDll() { return BinFolderW() + u"\\sx_version_fixture.dll"; }

TEST(RegistryWin, ViewsCreateEnumerateAndRemove) {
  const auto registry = CreateSystemRegistry();
  testing::CScratchKey scratch(RegistryRoot::kLocalMachine);
  const WString base = scratch.SubKey();

  std::unique_ptr<IRegistryKey> key;
  bool created = false;
  ASSERT_EQ(registry->CreateKey(RegistryRoot::kLocalMachine, base + u"\\Native\\Deep",
                                kKeyRead | kKeyWrite | kRegistryView64, &key, &created),
            kErrorSuccess);
  EXPECT_TRUE(created);
  // The text "abc" in UTF-16 with its terminator, 8 bytes. The length is given because of the zero
  // bytes inside.
  ASSERT_EQ(key->SetValue(u"Text", kRegSz, std::string("a\0b\0c\0\0\0", 8)), kErrorSuccess);
  // The two views keep separate keys under this path, so the key just made in the 64-bit view is
  // not found in the 32-bit one.
  EXPECT_EQ(registry->OpenKey(RegistryRoot::kLocalMachine, base + u"\\Native", kKeyRead | kRegistryView32, &key),
            kErrorFileNotFound);
  // Key names ignore case, and so does the value name in the read that follows.
  ASSERT_EQ(registry->OpenKey(RegistryRoot::kLocalMachine, base + u"\\native\\deep", kKeyRead | kRegistryView64, &key),
            kErrorSuccess);
  WString text;
  EXPECT_EQ(ReadRegistryText(*key, u"text", 4096, &text), kErrorSuccess);
  EXPECT_EQ(text, u"abc");
  RegistryValue value;
  // A limit below the value's size fails but still reports the 8 bytes needed, so a caller can ask
  // again with enough room.
  EXPECT_EQ(key->QueryValue(u"Text", 4, &value), kErrorMoreData);
  EXPECT_EQ(value.m_dwSize, 8u);

  ASSERT_EQ(registry->CreateKey(RegistryRoot::kLocalMachine, base + u"\\Redirected", kKeyRead | kKeyWrite | kRegistryView32,
                                &key),
            kErrorSuccess);
  EXPECT_EQ(registry->OpenKey(RegistryRoot::kLocalMachine, base + u"\\Redirected", kKeyRead | kRegistryView64, &key),
            kErrorFileNotFound);

  ASSERT_EQ(registry->OpenKey(RegistryRoot::kLocalMachine, base, kKeyRead | kRegistryView64, &key), kErrorSuccess);
  RegistryKeyInfo info;
  ASSERT_EQ(key->QueryInfo(&info), kErrorSuccess);
  // Redirected was made in the other view, so Native is the one subkey here. The longest name is
  // counted without a terminator: 6 for "Native".
  EXPECT_EQ(info.m_dwSubKeys, 1u);
  EXPECT_EQ(info.m_dwMaxSubKeyLen, 6u);
  WString name;
  EXPECT_EQ(key->EnumSubKey(0, &name), kErrorSuccess);
  EXPECT_EQ(name, u"Native");
  EXPECT_EQ(key->EnumSubKey(1, &name), kErrorNoMoreItems);
  // Closed before the tree is removed, because Windows keeps a deleted key around until its last
  // handle is closed.
  key.reset();

  EXPECT_EQ(registry->DeleteKeyTree(RegistryRoot::kLocalMachine, base, kRegistryView64), kErrorSuccess);
  EXPECT_EQ(registry->OpenKey(RegistryRoot::kLocalMachine, base, kKeyRead | kRegistryView64, &key), kErrorFileNotFound);
  // Removing the tree in one view leaves the keys of the other alone.
  EXPECT_EQ(registry->OpenKey(RegistryRoot::kLocalMachine, base + u"\\Redirected", kKeyRead | kRegistryView32, &key),
            kErrorSuccess);
  EXPECT_EQ(registry->DeleteKeyTree(RegistryRoot::kLocalMachine, base, kRegistryView64), kErrorFileNotFound);
}

TEST(FileInfoWin, ReadsTheFixtureStampAndVersionBlock) {
  std::uint32_t stamp = 0;
  ASSERT_EQ(ReadPeLinkTimeStamp(FixtureDll(), &stamp), kErrorSuccess);
  EXPECT_EQ(stamp, kFixtureStamp);

  const auto source = CreateSystemFileVersionSource();
  std::string block;
  ASSERT_EQ(source->ReadVersionBlock(FixtureDll(), &block), kErrorSuccess);
  std::string bytes;
  // The path of a single backslash gives the fixed part of the version data, the 52 bytes of a
  // VS_FIXEDFILEINFO.
  ASSERT_TRUE(source->QueryVersionBytes(block, u"\\", &bytes));
  ASSERT_EQ(bytes.size(), 52u);
  ASSERT_TRUE(source->QueryVersionBytes(block, u"\\VarFileInfo\\Translation", &bytes));
  // Two pairs of language and code page, low byte first: 0412 04B0 and 0409 04B0. The second pair,
  // written as hex digits, names the string table 040904B0 read next.
  EXPECT_EQ(bytes, std::string("\x12\x04\xB0\x04\x09\x04\xB0\x04", 8));
  WString text;
  ASSERT_TRUE(source->QueryVersionString(block, u"\\StringFileInfo\\040904B0\\FileDescription", &text));
  EXPECT_EQ(text, u"Vaultline Scan Module");
  // A string the table does not have answers false, so it can be told from one that is present but
  // empty.
  EXPECT_FALSE(source->QueryVersionString(block, u"\\StringFileInfo\\040904B0\\SpecialBuild", &text));

  testing::TempDir dir;
  const WString plain = dir.Write("plain.txt", "no resources here");
  EXPECT_NE(source->ReadVersionBlock(plain, &block), kErrorSuccess);
  EXPECT_EQ(source->ReadVersionBlock(dir.W("missing.dll"), &block), kErrorFileNotFound);
}

TEST(TrustWin, UnsignedFilesFailAndSignedOnesPass) {
  const auto trust = CreateSystemFileTrust();
  EXPECT_EQ(trust->VerifyFile(FixtureDll()), kTrustNoSignature);
  const WString signedCopy = BinFolderW() + u"\\sx_version_fixture_signed.dll";
  // The signed copy exists just where the build had a signing tool. The unsigned half has already
  // been checked by the time the test is skipped.
  if (!PathExists(signedCopy)) GTEST_SKIP() << "no signing tool in this build";
  EXPECT_EQ(trust->VerifyFile(signedCopy), 0u);
}

// A file the program holds open is checked through its handle: the answer is
// about what the handle holds, whatever the name given with it names.
TEST(TrustWin, AnOpenFileIsCheckedThroughItsHandle) {
  const auto trust = CreateSystemFileTrust();
  const WString signedCopy = BinFolderW() + u"\\sx_version_fixture_signed.dll";
  if (!PathExists(signedCopy)) GTEST_SKIP() << "no signing tool in this build";
  CFile signedFile;
  ASSERT_EQ(signedFile.Open(signedCopy, FileAccess::kRead), kErrorSuccess);
  CFile unsignedFile;
  ASSERT_EQ(unsignedFile.Open(FixtureDll(), FileAccess::kRead), kErrorSuccess);
  EXPECT_EQ(trust->VerifyOpenFile(signedFile, signedCopy), 0u);
  EXPECT_EQ(trust->VerifyOpenFile(signedFile, FixtureDll()), 0u);
  EXPECT_EQ(trust->VerifyOpenFile(unsignedFile, signedCopy), kTrustNoSignature);
  CFile closed;
  // A closed file must not pass on the strength of its name, even though that name belongs to a
  // signed file.
  EXPECT_NE(trust->VerifyOpenFile(closed, signedCopy), 0u);
}

// A named pipe whose server waits for a client opens as a file would, and a
// read would wait for the server: the handle's type refuses it first, for
// reading and for mapping alike. A file opened for writing alone still
// opens.
TEST(FileWin, OnlyFilesOnADiskOpen) {
  const std::wstring name = L"\\\\.\\pipe\\solvix-test-" + std::to_wstring(GetCurrentProcessId());
  // One instance for each client: the open and the mapping.
  HANDLE servers[2];
  for (HANDLE& server : servers) {
    server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 2, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
  }
  const WString pipe = win::FromW(name.c_str());
  CFile file;
  EXPECT_EQ(file.Open(pipe, FileAccess::kRead), kErrorBadFileType);
  EXPECT_FALSE(file.IsOpen());
  CFileView view;
  EXPECT_EQ(view.Map(pipe), kErrorBadFileType);
  for (const HANDLE server : servers) CloseHandle(server);

  testing::TempDir dir;
  CFile written;
  EXPECT_EQ(written.Open(dir.W("out.txt"), FileAccess::kWrite, FileDisposition::kCreateAlways), kErrorSuccess);
  EXPECT_EQ(written.Write("x", 1), kErrorSuccess);
}

// Finds one process of a walk and the modules the walk lists for it.
void FindHost(IProcessEnumerator& walk, std::uint32_t pid, ProcessEntry* found, WStringArray* modules) {
  ASSERT_EQ(walk.EnumerateProcesses([&](const ProcessEntry& entry) {
              if (entry.m_dwProcessId == pid) *found = entry;
              return true;
            }),
            kErrorSuccess);
  ASSERT_EQ(walk.EnumerateModules(pid, [&](const ModuleEntry& module) {
              // Lower-cased because the caller looks for the DLL with a comparison that minds
              // case.
              modules->push_back(ToLower(module.m_strPath));
              return true;
            }),
            kErrorSuccess);
}

TEST(ProcessWin, ToolHelpAndPsapiSeeTheHostAndItsDll) {
  const WString hostPath = BinFolderW() + u"\\sx_module_host.exe";
  testing::CModuleHost host(hostPath, FixtureDll());
  // The walks expect the DLL among the host's modules, so they must not begin before the host has
  // loaded it.
  ASSERT_TRUE(host.IsReady());

  for (const bool psapi : {false, true}) {
    SCOPED_TRACE(psapi ? "PSAPI" : "tool help");
    const auto walk = CreateSystemProcessEnumerator(psapi);
    ProcessEntry entry;
    WStringArray modules;
    FindHost(*walk, host.ProcessId(), &entry, &modules);
    ASSERT_EQ(entry.m_dwProcessId, host.ProcessId());
    EXPECT_TRUE(EndsWithNoCase(entry.m_strFirstModule, u"sx_module_host.exe")) << ToUtf8(entry.m_strFirstModule);
    // The two sources know different things: PSAPI leaves the program name empty and the base
    // priority at -1, while tool help fills in the name and the thread count. Both give the first
    // module's path.
    EXPECT_EQ(entry.m_strExeName.empty(), psapi);
    if (psapi) {
      EXPECT_EQ(entry.m_nBasePriority, -1);
    } else {
      EXPECT_TRUE(EqualsNoCase(entry.m_strExeName, u"sx_module_host.exe"));
      EXPECT_GE(entry.m_dwThreads, 1u);
    }
    EXPECT_NE(std::find_if(modules.begin(), modules.end(),
                           [](const WString& m) { return EndsWith(m, u"\\sx_version_fixture.dll"); }),
              modules.end());
  }

  // A visit that answers false cancels the walk.
  const auto walk = CreateSystemProcessEnumerator();
  // Cancelling has a code of its own, so a caller can tell a walk it stopped itself from one that
  // reached the end.
  EXPECT_EQ(walk->EnumerateProcesses([](const ProcessEntry&) { return false; }), kErrorCancelled);
  EXPECT_EQ(walk->EnumerateModules(host.ProcessId(), [](const ModuleEntry&) { return false; }), kErrorCancelled);
}

TEST(CheckMarkerWin, RunsTheCopyAndLeavesNothingBehind) {
  testing::TempDir dir;
  const auto marker = CreateSystemCheckMarker(BinFolderW(), BuiltInCheckMarkerDigest());
  const WString target = dir.W("probe.exe");
  EXPECT_EQ(marker->Run(target), kErrorSuccess);
  EXPECT_FALSE(PathExists(target));
  EXPECT_EQ(RunCheckMarker(target), kErrorSuccess);  // the one beside the test program

  EXPECT_EQ(marker->Run(dir.W("missing-folder") + u"\\probe.exe"), 266u);
  EXPECT_EQ(CreateSystemCheckMarker(dir.W(), BuiltInCheckMarkerDigest())->Run(target), kErrorNotFound);
  EXPECT_FALSE(PathExists(target));
}

// Svchk.qrn lies beside the program, in a folder its user may write, and the
// elevated program starts it: a marker other than the one the build made is
// never copied or started. The built marker with a byte more would run and
// make its event as well as the real one.
TEST(CheckMarkerWin, AReplacedMarkerIsNeverStarted) {
  std::string built;
  ASSERT_EQ(ReadWholeFile(BinFolderW() + u"\\" + WString(kCheckMarkerFileName), &built), kErrorSuccess);
  ASSERT_GT(built.size(), 64u);
  std::string flipped = built;
  flipped[flipped.size() / 2] ^= 0x01;
  const struct {
    const char* what;
    std::string bytes;
    ErrorCode expected;
  } cases[] = {
      {"a byte more", built + '\0', kErrorInvalidImageHash},
      {"a byte changed", flipped, kErrorInvalidImageHash},
      {"empty", std::string(), kErrorInvalidImageHash},
      {"as built", built, kErrorSuccess},
  };
  for (const auto& c : cases) {
    testing::TempDir folder;
    testing::TempDir dir;
    ASSERT_EQ(WriteWholeFile(folder.W() + u"\\" + WString(kCheckMarkerFileName), c.bytes), kErrorSuccess);
    const WString target = dir.W("probe.exe");
    EXPECT_EQ(CreateSystemCheckMarker(folder.W(), BuiltInCheckMarkerDigest())->Run(target), c.expected) << c.what;
    EXPECT_FALSE(PathExists(target)) << c.what;
    // Nothing made the marker's event: no marker runs any more.
    const win::CScopedHandle event(OpenEventW(EVENT_ALL_ACCESS, FALSE, win::W(WString(kCheckMarkerEventName))));
    EXPECT_FALSE(event) << c.what;
  }
  // Another digest refuses even the built marker.
  Sha256Digest other = BuiltInCheckMarkerDigest();
  other[0] ^= 0x80;
  testing::TempDir dir;
  EXPECT_EQ(CreateSystemCheckMarker(BinFolderW(), other)->Run(dir.W("probe.exe")), kErrorInvalidImageHash);
}

// What a token may do to a folder with the private folders' security. The
// descriptor gets the token's primary group, as a folder made by the token
// would (access checks want one).
DWORD GrantedToFolder(const WString& sddl, HANDLE token, DWORD wanted) {
  win::CScopedLocal relative;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          win::W(sddl), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(relative.Receive()), nullptr)) {
    ADD_FAILURE() << "no descriptor from " << ToUtf8(sddl);
    return 0;
  }
  std::vector<BYTE> group(256);
  DWORD size = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenPrimaryGroup, group.data(), static_cast<DWORD>(group.size()), &size));
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  GetSecurityDescriptorOwner(relative.Get(), &owner, &defaulted);
  GetSecurityDescriptorDacl(relative.Get(), &present, &dacl, &defaulted);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(relative.Get(), &control, &revision);
  // A folder made without an owner in its descriptor gets the token's user.
  std::vector<BYTE> user(256);
  if (!owner) {
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
    owner = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  }
  SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
  SetSecurityDescriptorGroup(&descriptor, reinterpret_cast<TOKEN_PRIMARY_GROUP*>(group.data())->PrimaryGroup, FALSE);
  SetSecurityDescriptorDacl(&descriptor, present, dacl, FALSE);
  SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, control & SE_DACL_PROTECTED);
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  EXPECT_TRUE(AccessCheck(&descriptor, token, wanted, &mapping, &privileges, &privilegesSize, &granted, &allowed))
      << GetLastError();
  return allowed ? granted : 0;
}

// The work and download folders in the user's temporary folder. The program
// runs elevated, as the same user as every program of that user without
// elevation, whose token holds the administrators' group for denying only:
// such a token may neither write nor read the folder, nor take it over
// through its DACL or its owner; the program's own token may do everything.
// Wine keeps no DACL of files, so the descriptor the folders are made with
// is checked by the system's access check.
TEST(PrivateFolderWin, ProgramsOfTheUserWithoutElevationMayNotTouchIt) {
  WString sddl;
  ASSERT_EQ(PrivateFolderSecurityOfThisProcess(&sddl), kErrorSuccess);
  win::CScopedHandle process;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, process.Receive()));
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
  BOOL elevated = FALSE;
  ASSERT_TRUE(CheckTokenMembership(nullptr, administrators, &elevated));
  if (!elevated) GTEST_SKIP() << "this test runs without the administrators' group";
  SID_AND_ATTRIBUTES denyOnly{administrators, 0};
  win::CScopedHandle filtered;
  ASSERT_TRUE(CreateRestrictedToken(process.Get(), 0, 1, &denyOnly, 0, nullptr, 0, nullptr, filtered.Receive()));
  win::CScopedHandle full;
  win::CScopedHandle user;
  ASSERT_TRUE(DuplicateToken(process.Get(), SecurityImpersonation, full.Receive()));
  ASSERT_TRUE(DuplicateToken(filtered.Get(), SecurityImpersonation, user.Receive()));
  BOOL userIsAdministrator = TRUE;
  ASSERT_TRUE(CheckTokenMembership(user.Get(), administrators, &userIsAdministrator));
  ASSERT_FALSE(userIsAdministrator);

  const DWORD everything = FILE_ALL_ACCESS;
  EXPECT_EQ(GrantedToFolder(sddl, full.Get(), everything), everything);
  const struct {
    DWORD access;
    const char* what;
  } refused[] = {
      {FILE_ADD_FILE, "add a file"},       {FILE_ADD_SUBDIRECTORY, "add a folder"},
      {FILE_DELETE_CHILD, "delete below"}, {DELETE, "delete it"},
      {WRITE_DAC, "rewrite the DACL"},     {WRITE_OWNER, "take it over"},
      {FILE_LIST_DIRECTORY, "list it"},    {FILE_WRITE_ATTRIBUTES, "change its attributes"},
  };
  for (const auto& c : refused) EXPECT_EQ(GrantedToFolder(sddl, user.Get(), c.access), 0u) << c.what;

  // What a folder made with it holds: nothing inherited from the parent, and
  // everything made below it gets the same access.
  win::CScopedLocal descriptor;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      win::W(sddl), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()), nullptr));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.Get(), &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  }

  // Outside Wine the folder keeps what it was made with.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll && GetProcAddress(ntdll, "wine_get_version")) return;
  testing::TempDir dir;
  const WString path = dir.W("work");
  ASSERT_EQ(CreateNewPrivateFolder(path), kErrorSuccess);
  PSECURITY_DESCRIPTOR kept = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(win::W(path), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, nullptr, nullptr, &kept),
            static_cast<DWORD>(ERROR_SUCCESS));
  const win::CScopedLocal keep(kept);
  wchar_t* text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      kept, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr));
  const win::CScopedLocal keepText(text);
  // The system may add flags of its own (auto-inherited) to the DACL's.
  EXPECT_TRUE(StartsWith(win::FromW(text), sddl.substr(0, sddl.find(u'(')))) << ToUtf8(win::FromW(text));
  EXPECT_NE(win::FromW(text).find(u"(A;OICI;FA;;;SY)"), WString::npos);
}

// The copy is made afresh: a leftover of the name is removed first, and one
// that cannot be removed (someone keeps it open to change it once copied) is
// neither overwritten nor started.
TEST(CheckMarkerWin, ALeftoverIsReplacedAndOneKeptOpenIsNeverRun) {
  testing::TempDir dir;
  const auto marker = CreateSystemCheckMarker(BinFolderW(), BuiltInCheckMarkerDigest());
  const WString target = dir.W("leftover.exe");
  ASSERT_EQ(WriteWholeFile(target, "not a program"), kErrorSuccess);
  EXPECT_EQ(marker->Run(target), kErrorSuccess);
  EXPECT_FALSE(PathExists(target));

  ASSERT_EQ(WriteWholeFile(target, "not a program"), kErrorSuccess);
  {
    const win::CScopedHandle keeper(CreateFileW(win::W(target), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(keeper);
    EXPECT_EQ(marker->Run(target), 266u);
    char bytes[32] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(keeper.Get(), bytes, sizeof bytes - 1, &read, nullptr));
    EXPECT_STREQ(bytes, "not a program") << "the kept file was overwritten";
  }
  DeleteFileW(win::W(target));
}

// The downloader over this system's WinInet and registry, a web server on
// loopback and a folder for the files.
class DownloadWin : public ::testing::Test {
 protected:
  testing::CTestHttpServer server;
  const decltype(CreateSystemRegistry()) registry = CreateSystemRegistry();
  const decltype(CreateSystemInternet()) internet = CreateSystemInternet();
  // Built from the objects the two pointers above own, so it has to be declared after them:
  // members are made in order of declaration and destroyed in reverse.
  CFileDownloader downloader{*internet, *registry};
  testing::TempDir dir;
};

// An https URL is fetched over TLS whatever its port: against a server that
// only speaks plain HTTP the request fails and no clear request arrives.
TEST_F(DownloadWin, AnHttpsUrlOnAnyPortNeverGoesOutInClear) {
  server.SetAnswer("/policy/secret.cab", {200, "policy-bytes", "", ""});
  WString url = server.Url("/policy/secret.cab");
  // The insertion below counts on the scheme being the first four characters; it turns http into
  // https and leaves host and port as they are.
  ASSERT_EQ(url.rfind(u"http://", 0), 0u);
  url.insert(4, u"s");
  std::uint32_t status = 0;
  CFile file;
  ASSERT_EQ(file.Open(dir.W("secret.cab"), FileAccess::kReadWrite, FileDisposition::kCreateAlways), kErrorSuccess);
  EXPECT_FALSE(downloader.HttpGetToFile(file, url, kAccessDirect, u"", &status));
  // The attempt fails before any HTTP status arrives, so the status stays 0.
  EXPECT_EQ(status, 0u);
  // Just the path is looked for; what a plain HTTP server makes of a TLS greeting is left open.
  for (const auto& request : server.Requests()) EXPECT_NE(request.path, "/policy/secret.cab");
  // Starts at 1 so that the 0 below has to come from the file, into which nothing may have been
  // written.
  std::uint64_t length = 1;
  EXPECT_EQ(file.GetLength(&length), kErrorSuccess);
  EXPECT_EQ(length, 0u);
}

TEST_F(DownloadWin, FetchesOverWinInetAndRetriesPerRound) {
  server.SetAnswer("/policy/ok.cab", {200, "signed-policy-bytes", "", ""});

  // The path mixes separators, contains a dot segment and names folders that do not exist yet. The
  // checks below use its cleaned form, ending in Vaultline\SolvezTmp\ok.cab.
  const WString target = dir.W("Vaultline") + u"/SolvezTmp/./ok.cab";
  CFile file;
  ASSERT_TRUE(downloader.DownloadFile(target, server.Url("/policy/ok.cab"), 3, &file));
  // While the program holds the download nobody else can change or remove it.
  EXPECT_FALSE(win::CScopedHandle(CreateFileW(win::W(dir.W("Vaultline") + u"\\SolvezTmp\\ok.cab"), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, 0, nullptr)));
  EXPECT_FALSE(DeleteFileW(win::W(dir.W("Vaultline") + u"\\SolvezTmp\\ok.cab")));
  file.Close();
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(dir.W("Vaultline") + u"\\SolvezTmp\\ok.cab", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "signed-policy-bytes");
  // A single request: the first attempt succeeded, so no other access type, round or moniker call
  // followed.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].userAgent, "HttpApp/1.0");

  // A 404 ends each WinInet round after its first access type.
  downloader.DownloadFile(dir.W("missing.cab"), server.Url("/policy/missing.cab"), 3, &file);
  int wininet = 0;
  for (const auto& request : server.Requests()) {
    // The moniker asks the same server for the same path under another agent, so the agent picks
    // out the WinInet attempts: one in each of three rounds.
    if (request.path == "/policy/missing.cab" && request.userAgent == "HttpApp/1.0") ++wininet;
  }
  EXPECT_EQ(wininet, 3);
}

TEST_F(DownloadWin, FallsBackToTheMonikerAndRemembersIt) {
  // The test works on the real settings of the user who runs it, so it first notes whether the key
  // was there, which decides at the end what may be deleted.
  std::unique_ptr<IRegistryKey> settings;
  const bool hadSettings =
      registry->OpenKey(RegistryRoot::kCurrentUser, kProductSettingsKey, kKeyRead, &settings) == kErrorSuccess;
  settings.reset();

  // The last field names the agent of the WinInet requests, which do not get the file; the moniker
  // comes under another agent and does.
  server.SetAnswer("/policy/moniker.cab", {200, "from-the-moniker", "", "HttpApp/1.0"});
  CFile file;
  ASSERT_TRUE(downloader.DownloadFile(dir.W("moniker.cab"), server.Url("/policy/moniker.cab"), 1, &file));
  file.Close();
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(dir.W("moniker.cab"), &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "from-the-moniker");

  ASSERT_EQ(registry->OpenKey(RegistryRoot::kCurrentUser, kProductSettingsKey, kKeyRead | kKeyWrite, &settings),
            kErrorSuccess);
  std::uint32_t mark = 0;
  EXPECT_EQ(ReadRegistryDword(*settings, u"DownloadFileByUrlmon", &mark), kErrorSuccess);
  EXPECT_EQ(mark, 1u);
  // The mark is removed in either case, but the whole key just when the test caused it to be made,
  // so settings that were there before survive.
  settings->DeleteValue(u"DownloadFileByUrlmon");
  settings.reset();
  if (!hadSettings) registry->DeleteKeyTree(RegistryRoot::kCurrentUser, kProductSettingsKey, kRegistryViewDefault);
}

}  // namespace
}  // namespace solvix
