// Windows-only: the trace log against the real registry, file system and
// kernel objects. The test builds the machine state it needs and removes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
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
  ASSERT_EQ(reg.OpenForRead(u"hkey_local_machine", u"SOFTWARE\\solvix"), kErrorSuccess);
  std::uint32_t number = 0;
  WString text;
  EXPECT_EQ(ReadRegistryDword(reg, u"TraceTestDword", &number), kErrorSuccess);
  EXPECT_EQ(number, 0x12345678u);
  EXPECT_EQ(ReadRegistryText(reg, u"TraceTestString", 260, &text), kErrorSuccess);
  EXPECT_EQ(text, u"text value");
  EXPECT_EQ(ReadRegistryText(reg, u"TraceTestString", 4, &text), kErrorMoreData);
  EXPECT_TRUE(text.empty());
  // Ten characters do not fit a number's four bytes.
  EXPECT_EQ(ReadRegistryDword(reg, u"TraceTestString", &number), kErrorMoreData);
  EXPECT_EQ(ReadRegistryText(reg, u"TraceTestDword", 260, &text), kErrorInvalidData);
  EXPECT_EQ(ReadRegistryDword(reg, u"TraceTestMissing", &number), kErrorFileNotFound);
  EXPECT_EQ(reg.OpenForRead(u"HKXX", u"Software"), kErrorInvalidParameter);
}

// The event's DACL, and whether Everyone may do no more than wait and signal.
// Any user could make or open the event the log's writers once waited on
// (Global\ and the log's path) and keep it taken; the writers lock the log
// file itself instead, so such an event stops nothing.
TEST(TraceWindowsTest, AnEventNamedAfterTheLogFileTakenByAnotherStopsNothing) {
  const WString logFile = u"C:\\Windows\\Solvix.log";
  DeleteFileW(W(logFile));
  {
    const win::CScopedHandle event(CreateEventW(nullptr, FALSE, TRUE, L"Global\\c:_windows_solvix.log"));
    ASSERT_TRUE(event) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(event.Get(), 0), static_cast<DWORD>(WAIT_OBJECT_0));  // taken, never given back
    CTraceLog log;
    ASSERT_TRUE(log.InitTrace(u"Solvix", u"HKLM", kNoSuchKey, u"c:\\windows\\system32\\..\\Solvix.log", 0, 4, false,
                              false, false, false, true, 10));
    EXPECT_TRUE(EqualsNoCase(log.LogFile(), logFile)) << ToUtf8(log.LogFile());
    const DWORD start = GetTickCount();
    TraceTrouble(&log, u"into the Windows folder");
    TraceTrouble(&log, u"and again");
    EXPECT_LT(GetTickCount() - start, 2000u) << "the lines waited for the event";
    EXPECT_EQ(ReadDecodedLogLines(logFile), (std::vector<std::string>{"[TROUBLE Solvix] into the Windows folder",
                                                                      "[TROUBLE Solvix] and again"}));
  }
  EXPECT_TRUE(DeleteFileW(W(logFile)));
}

// The lock is the log file's own: another open of the log that holds it
// keeps the lines out for the bounded wait, and once it is given back they
// are written again.
TEST(TraceWindowsTest, TheLogFilesOwnLockOrdersTheWriters) {
  TempDir dir;
  const WString logFile = dir.W("locked.log");
  CTraceLog log;
  ASSERT_TRUE(log.InitTrace(u"Solvix", u"HKLM", kNoSuchKey, logFile, 0, 4, false, false, false, false, true, 10));
  CFile other;
  ASSERT_EQ(other.Open(logFile, FileAccess::kReadWrite, FileDisposition::kOpenAlways), kErrorSuccess);
  ASSERT_EQ(other.LockForWriting(0), kErrorSuccess);
  TraceTrouble(&log, u"held out");
  EXPECT_TRUE(ReadBytes(logFile).empty());
  other.Unlock();
  TraceTrouble(&log, u"let in");
  EXPECT_EQ(ReadDecodedLogLines(logFile),
            std::vector<std::string>{"[TROUBLE Solvix] let in [1 lines dropped: the log was locked]"});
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
  const bool initialised =
      log.InitTrace(u"Solvix", u"HKLM", kNoSuchKey, u"sub\\..\\relative.log", 0, 4, false, false, false, false, true, 10);
  SetCurrentDirectoryW(current);
  ASSERT_TRUE(initialised);
  EXPECT_TRUE(EqualsNoCase(log.LogFile(), dir.W("relative.log"))) << ToUtf8(log.LogFile());
}

}  // namespace
}  // namespace solvix::testing
