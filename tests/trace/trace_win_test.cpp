// Windows-only: the trace log against the real registry, file system and
// kernel objects. The test builds the machine state it needs and removes it.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win_handle.h"
#include "streams/encoded_line.h"
#include "tests/support/temp_dir.h"
#include "tests/trace/trace_test_support.h"
#include "trace/trace.h"

namespace solvix::testing {
namespace {

using TraceHelper::CTraceLog;
using TraceHelper::TraceInfo;
using TraceHelper::TraceTrouble;

using win::FromW;
using win::W;

// Tests that pass this key run on InitTrace's arguments alone, since it has no values to override
// them.
constexpr WStringView kNoSuchKey = u"Software\\Solvix\\TraceTestNoSuchKey";

// HKLM\Software\Solvix with values for one test; puts the key back as it was.
class CSolvixKey {
 public:
  CSolvixKey() {
    // Stays 0 if the key cannot be created, so m_bCreated remains false and the destructor leaves
    // the key alone.
    DWORD disposition = 0;
    m_nCreate = RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Solvix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                m_hKey.Receive(), &disposition);
    m_bCreated = disposition == REG_CREATED_NEW_KEY;
  }
  ~CSolvixKey() {
    for (const std::wstring& name : m_names) RegDeleteValueW(m_hKey.Get(), name.c_str());
    // The handle is closed before the key is deleted, because Windows keeps a deleted key until
    // its last handle closes.
    m_hKey.Reset();
    if (m_bCreated) RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Solvix");
  }
  bool IsOpen() const { return m_nCreate == ERROR_SUCCESS; }
  void SetDword(const wchar_t* name, DWORD value) {
    RegSetValueExW(m_hKey.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    m_names.push_back(name);
  }
  void SetString(const wchar_t* name, const WString& value) {
    // The size of a REG_SZ value is in bytes and includes the terminating null: "1" is stored as
    // (1 + 1) * 2 = 4 bytes.
    RegSetValueExW(m_hKey.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    m_names.push_back(name);
  }

 private:
  win::CScopedKey m_hKey;
  LONG m_nCreate = 0;
  bool m_bCreated = false;
  std::vector<std::wstring> m_names;
};

TEST(TraceWindowsTest, RegistrySettingsComeFromTheSolvixKey) {
  TempDir dir;
  const WString defaultLog = dir.W("default.log");
  const WString registryLog = dir.W("registry.log");
  {
    CSolvixKey key;
    ASSERT_TRUE(key.IsOpen());
    key.SetDword(L"DEBUG", 7);
    key.SetDword(L"MAXLOG", 5000);
    key.SetDword(L"SHOWTIME", 0);
    key.SetDword(L"SHOWTHREADID", 1);
    key.SetString(L"DEVICE", u"1");  // not a number value: the default stays
    key.SetString(L"FILENAME", registryLog);

    // Declared after the key, so the log is destroyed first and the registry values last for its
    // whole life.
    CTraceLog log;
    ASSERT_TRUE(log.InitTrace(u"Solvix", u"HKLM", u"Software\\Solvix", defaultLog, 0, 4, true, false, false, false,
                              true, 10));
    const TraceHelper::TraceSettings s = log.Settings();
    EXPECT_EQ(s.nDebug, 7u);
    // The 5000 in the registry is above the limit and is cut to 2048.
    EXPECT_EQ(s.nMaxLog, 2048);
    EXPECT_FALSE(s.bShowTime);
    EXPECT_TRUE(s.bShowThreadId);
    EXPECT_EQ(s.nDevice, 0u);
    EXPECT_EQ(log.LogFile(), registryLog);
    TraceInfo(&log, u"from the registry");
    // SHOWTHREADID 1 adds the [t...] field, and SHOWTIME 0 keeps the time out, which makes the
    // line predictable.
    EXPECT_EQ(ReadDecodedLogLines(registryLog),
              std::vector<std::string>{"[INFO Solvix][t" + std::to_string(GetCurrentThreadId()) +
                                       "] from the registry"});
  }
  {
    // A FILENAME of more than 259 characters cannot be read: the default log file stays.
    CSolvixKey key;
    // 3 + 270 = 273 characters, past the 259 that can be read.
    key.SetString(L"FILENAME", u"C:\\" + WString(270, u'n'));
    // 65536 is 0x10000, whose low sixteen bits are all zero; narrowing it to sixteen bits before
    // applying the limit would give 0, not 2048.
    key.SetDword(L"MAXLOG", 65536);
    CTraceLog log;
    ASSERT_TRUE(log.InitTrace(u"Solvix", u"HKLM", u"Software\\Solvix", defaultLog, 0, 4, true, false, false, false,
                              true, 10));
    EXPECT_EQ(log.LogFile(), defaultLog);
    EXPECT_EQ(log.Settings().nMaxLog, 2048);
  }
  CRegKey check;
  EXPECT_EQ(check.OpenForRead(u"HKLM", u"Software\\Solvix\\TraceTestNoSuchKey"), ErrorCode{ERROR_FILE_NOT_FOUND});
}

TEST(TraceWindowsTest, RegistryKeyReadsTypedValues) {
  CSolvixKey key;
  ASSERT_TRUE(key.IsOpen());
  key.SetDword(L"TraceTestDword", 0x12345678);
  key.SetString(L"TraceTestString", u"text value");
  CRegKey reg;
  // The root is given by its long name and the key in another case, since registry names are
  // matched without regard to case.
  ASSERT_EQ(reg.OpenForRead(u"hkey_local_machine", u"SOFTWARE\\solvix"), kErrorSuccess);
  std::uint32_t number = 0;
  WString text;
  EXPECT_EQ(reg.QueryDword(u"TraceTestDword", &number), kErrorSuccess);
  EXPECT_EQ(number, 0x12345678u);
  EXPECT_EQ(reg.QueryString(u"TraceTestString", &text), kErrorSuccess);
  EXPECT_EQ(text, u"text value");
  // "text value" has ten characters, more than the limit of 4. The output must be emptied too, as
  // it still holds the text of the successful read above.
  EXPECT_EQ(reg.QueryString(u"TraceTestString", &text, 4), kErrorMoreData);
  EXPECT_TRUE(text.empty());
  // Each query accepts its own value type only; a string is not parsed as a number, nor a number
  // formatted as text.
  EXPECT_EQ(reg.QueryDword(u"TraceTestString", &number), kErrorInvalidData);
  EXPECT_EQ(reg.QueryString(u"TraceTestDword", &text), kErrorInvalidData);
  EXPECT_EQ(reg.QueryDword(u"TraceTestMissing", &number), kErrorFileNotFound);
  EXPECT_EQ(reg.OpenForRead(u"HKXX", u"Software"), kErrorInvalidParameter);
}

// The event's DACL, and whether Everyone may do no more than wait and signal.
void ExpectRestrictedDacl(HANDLE event) {
  // The DACL pointer points into the security descriptor, so only the descriptor is freed, and
  // only after the last use of the list.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(event, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr) << "a NULL DACL lets everyone do anything";
  BYTE everyoneBuffer[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(everyoneBuffer);
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyoneBuffer, &size));
  bool everyoneFound = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    const auto* header = static_cast<ACE_HEADER*>(ace);
    // The cast below fits only this ACE type; other types may lay out their fields differently.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // SidStart is just the first DWORD of a SID of variable length stored in the ACE, so its
    // address serves as the SID pointer.
    if (!EqualSid(const_cast<DWORD*>(&allowed->SidStart), everyoneBuffer)) continue;
    everyoneFound = true;
    // Compared for equality, so one right more or less than wait and signal fails the test.
    EXPECT_EQ(allowed->Mask, static_cast<DWORD>(SYNCHRONIZE | EVENT_MODIFY_STATE));
  }
  // Without this check, a list with no entry for Everyone would pass, as the loop would compare
  // nothing.
  EXPECT_TRUE(everyoneFound);
  LocalFree(sd);
}

// Low-integrity processes must be able to take the lock as well.
void ExpectLowIntegrityLabel(HANDLE event) {
  // Windows hands out the integrity label as an ACE in a SACL. Asking for the label alone needs
  // READ_CONTROL, not the privilege that reading audit entries takes.
  PACL sacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(event, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, &sacl,
                            &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  BYTE lowBuffer[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(lowBuffer);
  ASSERT_TRUE(CreateWellKnownSid(WinLowLabelSid, nullptr, lowBuffer, &size));
  bool lowFound = false;
  // The SACL is null when the object has no label; the loop is then skipped and lowFound stays
  // false.
  for (DWORD i = 0; sacl && i < sacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(sacl, i, &ace));
    if (static_cast<ACE_HEADER*>(ace)->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE) continue;
    const auto* label = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace);
    lowFound = EqualSid(const_cast<DWORD*>(&label->SidStart), lowBuffer) &&
               (label->Mask & SYSTEM_MANDATORY_LABEL_NO_WRITE_UP) != 0;
  }
  EXPECT_TRUE(lowFound);
  LocalFree(sd);
}

TEST(TraceWindowsTest, WindowsLogFileUsesTheGlobalEventNamedAfterIt) {
  const WString logFile = u"C:\\Windows\\Solvix.log";
  // A file left by an earlier run would add lines to the exact comparison below; it is no error if
  // there is none.
  DeleteFileW(W(logFile));
  {
    CTraceLog log;
    ASSERT_TRUE(log.InitTrace(u"Solvix", u"HKLM", kNoSuchKey, u"c:\\windows\\system32\\..\\Solvix.log", 0, 4, false,
                              false, false, false, true, 10));
    EXPECT_TRUE(EqualsNoCase(log.LogFile(), logFile)) << ToUtf8(log.LogFile());
    // The name is the full path in lower case with each backslash turned into an underscore, so
    // different spellings of one path share one lock.
    EXPECT_EQ(log.LockName(), u"Global\\c:_windows_solvix.log");

    // Opens without creating, so success shows that the log made the event. READ_CONTROL is there
    // for the two security checks.
    const win::CScopedHandle lock(
        OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE | READ_CONTROL, FALSE, L"Global\\c:_windows_solvix.log"));
    ASSERT_TRUE(lock) << GetLastError();
    HANDLE event = lock.Get();
    ExpectRestrictedDacl(event);
    ExpectLowIntegrityLabel(event);
    // Auto-reset and free: one wait takes it, a second one finds it taken.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The successful wait above reset the event; it must be signalled again or the writer below
    // would find the lock taken.
    SetEvent(event);

    TraceTrouble(&log, u"into the Windows folder");
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "the writer gave the lock back";
    SetEvent(event);
    EXPECT_EQ(ReadDecodedLogLines(logFile), std::vector<std::string>{"[TROUBLE Solvix] into the Windows folder"});
  }
  // Outside the block, so the log is destroyed before its file is deleted; success also shows that
  // the file was there.
  EXPECT_TRUE(DeleteFileW(W(logFile)));
}

TEST(TraceWindowsTest, SettingsFileIsInTheRootOfTheSystemDrive) {
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 3u);
  // The first three characters are the drive root: "C:\Windows\system32" gives "C:\".
  const WString settingsFile = FromW(system).substr(0, 3) + u"SolvixTraceTest";
  TempDir dir;
  const WString logFile = dir.W("realtime.log");
  {
    CTraceLog log;
    ASSERT_TRUE(log.InitTrace(u"SolvixTraceTest", u"HKLM", kNoSuchKey, logFile, 0, 4, false, false, false, true, true,
                              10));
    EXPECT_EQ(log.SettingsFile(), settingsFile);
    // Debug level 0 applies while there is no settings file, so this message must not show up in
    // the log.
    TraceInfo(&log, u"not yet");
    WriteBytes(settingsFile, "[QRNTRACER]\r\nDEBUG=7\r\nSHOWPROCESSID=1\r\n");
    TouchLater(settingsFile, 5);
    TraceInfo(&log, u"now");
    // Only the second message is there, with the process id field: the running log took up both
    // settings without another InitTrace.
    EXPECT_EQ(ReadDecodedLogLines(logFile),
              std::vector<std::string>{"[INFO SolvixTraceTest][p" + std::to_string(GetCurrentProcessId()) + "] now"});
  }
  EXPECT_TRUE(DeleteFileW(W(settingsFile)));
}

TEST(TraceWindowsTest, LogFileIsMadeFullAndCanonical) {
  TempDir dir;
  wchar_t current[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
  ASSERT_GT(n, 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(W(dir.W())));
  CTraceLog log;
  // The result is kept and asserted only after the current directory is restored; a failing ASSERT
  // here would leave later tests running in the temporary folder.
  const bool initialised =
      log.InitTrace(u"Solvix", u"HKLM", kNoSuchKey, u"sub\\..\\relative.log", 0, 4, false, false, false, false, true, 10);
  SetCurrentDirectoryW(current);
  ASSERT_TRUE(initialised);
  EXPECT_TRUE(EqualsNoCase(log.LogFile(), dir.W("relative.log"))) << ToUtf8(log.LogFile());
  // Built from the full path, not from the relative one passed in.
  EXPECT_EQ(log.LockName(), u"Global\\" + ReplaceAll(ToLower(log.LogFile()), u"\\", u"_"));
}

}  // namespace
}  // namespace solvix::testing
