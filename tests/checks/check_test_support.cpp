#include "tests/checks/check_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "checks/check_families.h"
#include "checks/computer.h"
#include "platform/file.h"

namespace solvix::testing {

namespace {

// Writes the low byte first whatever the host's byte order: 0x00010000 becomes 00 00 01 00.
std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace

void CFakeVersionSource::AddFile(const WString& path, std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                 std::uint16_t d, const WString& description, std::uint16_t language,
                                 std::uint16_t codePage) {
  File file;
  // Laid out as VS_FIXEDFILEINFO: signature, structure version, the two version words, then 36
  // zero bytes, 52 bytes in all. Version 6.0.2900.1 gives 0x00060000 and 0x0B540001.
  file.fixedInfo = Le32(0xFEEF04BD) + Le32(0x00010000) + Le32((std::uint32_t{a} << 16) | b) +
                   Le32((std::uint32_t{c} << 16) | d) + std::string(36, '\0');
  // The language takes the low half, so 0x0409 with 0x04B0 is stored as 09 04 B0 04, while the
  // string key below names the same pair as 040904B0. Both must come from the same two arguments
  // or the description is not found through the translation.
  file.translations = Le32((std::uint32_t{codePage} << 16) | language);
  file.strings[Format(u"\\StringFileInfo\\%04X%04X\\FileDescription", static_cast<unsigned>(language),
                      static_cast<unsigned>(codePage))] = description;
  // A second call for the same path in any case replaces the whole entry, a scripted error
  // included.
  files[ToLower(path)] = file;
}

// The "block" is the lower-cased path, so the queries find their file again.
ErrorCode CFakeVersionSource::ReadVersionBlock(WStringView path, std::string* block) {
  const auto it = files.find(ToLower(path));
  if (it == files.end()) return kErrorFileNotFound;
  if (it->second.error != kErrorSuccess) return it->second.error;
  *block = ToUtf8(ToLower(path));
  return kErrorSuccess;
}

bool CFakeVersionSource::QueryVersionBytes(const std::string& block, WStringView subBlock, std::string* bytes) {
  // The block must come from ReadVersionBlock and its file must still be in the table; at() throws
  // for an unknown path.
  const File& file = files.at(FromUtf8(block));
  if (subBlock == u"\\") *bytes = file.fixedInfo;
  else if (subBlock == u"\\VarFileInfo\\Translation") *bytes = file.translations;
  else return false;
  // A test can empty fixedInfo or translations to make the resource look as if it lacked that
  // part.
  return !bytes->empty();
}

bool CFakeVersionSource::QueryVersionString(const std::string& block, WStringView subBlock, WString* text) {
  const File& file = files.at(FromUtf8(block));
  // Sub-blocks are matched exactly, case included, so the hexadecimal digits must be upper case as
  // AddFile writes them.
  const auto it = file.strings.find(WString(subBlock));
  if (it == file.strings.end()) return false;
  *text = it->second;
  return true;
}

// Trust follows the content and not the path: a copy of a signed file passes under another name,
// and a file changed on disk stops passing. A file that cannot be read gives the not-found code
// instead of the no-signature one.
std::uint32_t CFakeTrust::VerifyFile(WStringView path) {
  std::string bytes;
  if (ReadWholeFile(path, &bytes) != kErrorSuccess) return kErrorFileNotFound;
  return signedFiles.count(FromUtf8(bytes)) ? 0u : kTrustNoSignature;
}

std::uint32_t CFakeTrust::VerifyOpenFile(CFile& file, WStringView) {
  std::string bytes;
  char piece[256];
  std::uint32_t read = 0;
  // The caller may have read from the handle already, so the position goes back to the start;
  // otherwise just the rest of the content would be compared.
  if (file.Seek(0, SeekOrigin::kBegin) != kErrorSuccess) return kErrorInvalidHandle;
  while (file.Read(piece, sizeof piece, &read) == kErrorSuccess && read > 0) bytes.append(piece, read);
  return signedFiles.count(FromUtf8(bytes)) ? 0u : kTrustNoSignature;
}

bool CFakeDownloader::DownloadFile(WStringView localPath, WStringView url, int, CFile* file) {
  // Recorded before the lookup, so attempts that fail are counted too.
  calls.emplace_back(WString(localPath), WString(url));
  const auto it = contents.find(WString(url));
  // The order matters: an unknown URL writes nothing, and the target must be on disk before it is
  // opened. The caller gets it open for reading, with sharing limited to other readers.
  return it != contents.end() && WriteWholeFile(localPath, it->second) == kErrorSuccess &&
         file->Open(localPath, FileAccess::kRead, FileDisposition::kOpenExisting, kShareRead) == kErrorSuccess;
}

void CFakeProcessWalk::Add(std::uint32_t pid, const WString& exeName, const WString& firstModule,
                           std::vector<WString> modules) {
  Process process;
  process.entry.m_dwProcessId = pid;
  process.entry.m_dwThreads = 1;
  process.entry.m_strExeName = exeName;
  process.entry.m_strFirstModule = firstModule;
  process.modules = std::move(modules);
  processes.push_back(std::move(process));
}

ErrorCode CFakeProcessWalk::EnumerateProcesses(const std::function<bool(const ProcessEntry&)>& visit) {
  for (const Process& process : processes) {
    // A visitor that returns false ends the walk, and the caller sees that as kErrorCancelled, not
    // as success.
    if (!visit(process.entry)) return kErrorCancelled;
  }
  return kErrorSuccess;
}

ErrorCode CFakeProcessWalk::EnumerateModules(std::uint32_t processId,
                                             const std::function<bool(const ModuleEntry&)>& visit) {
  for (const Process& process : processes) {
    // The first process with this id answers. An id that is not listed falls through to
    // kErrorInvalidParameter, while a listed process without modules succeeds with no visit.
    if (process.entry.m_dwProcessId != processId) continue;
    std::uint64_t handle = 0x10000;
    for (const WString& path : process.modules) {
      ModuleEntry module;
      // The handle is raised before it is stored, so the modules get 0x20000, 0x30000 and so on:
      // nonzero and distinct within a process, but the same numbers come again in the next one.
      module.m_hModule = handle += 0x10000;
      module.m_strPath = path;
      if (!visit(module)) return kErrorCancelled;
    }
    return kErrorSuccess;
  }
  return kErrorInvalidParameter;
}

ErrorCode CFakeFolders::GetShellFolder(ShellFolder folder, WString* path) {
  const auto it = folders.find(folder);
  if (it == folders.end()) return kErrorNotFound;
  *path = it->second;
  return kErrorSuccess;
}

ErrorCode CFakeFolders::GetTempFolder(WString* path) {
  *path = temp;
  return kErrorSuccess;
}

ErrorCode CFakeFolders::ToLongPath(WStringView path, WString* longPath) {
  const auto it = longForms.find(ToLower(path));
  if (it == longForms.end()) return kErrorFileNotFound;
  *longPath = it->second;
  return kErrorSuccess;
}

bool CFakeServices::QueryKeyName(WStringView displayName, WString* keyName) {
  // The map is ordered by key name, so of two services with the same display name the one with the
  // smaller key is found.
  for (const auto& [key, service] : services) {
    if (EqualsNoCase(service.displayName, displayName)) {
      *keyName = key;
      return true;
    }
  }
  return false;
}

bool CFakeServices::QueryStartType(WStringView keyName, std::uint32_t* startType) {
  // Key names must match exactly, unlike the display names above.
  const auto it = services.find(WString(keyName));
  if (it == services.end()) return false;
  *startType = it->second.startType;
  return true;
}

bool CFakeServices::QueryRunning(WStringView keyName) {
  const auto it = services.find(WString(keyName));
  // An unknown service counts as not running; there is no separate answer for it.
  return it != services.end() && it->second.running;
}

ErrorCode CFakeServices::EnumDisplayNames(WStringArray* names) {
  // Cleared before the error is returned, so a failed enumeration leaves no old names behind.
  names->clear();
  if (enumError != kErrorSuccess) return enumError;
  for (const auto& entry : services) names->push_back(entry.second.displayName);
  return kErrorSuccess;
}

namespace {

void AppendLe32(std::string* bytes, std::uint32_t value) { *bytes += Le32(value); }
void AppendLe16(std::string* bytes, std::uint16_t value) {
  bytes->push_back(static_cast<char>(value & 0xFF));
  bytes->push_back(static_cast<char>(value >> 8));
}
// The closing zero is written for an empty text too, which therefore takes two bytes.
void AppendText(std::string* bytes, const WString& text) {
  for (const char16_t unit : text) AppendLe16(bytes, unit);
  AppendLe16(bytes, 0);
}
void PadToFour(std::string* bytes) {
  while (bytes->size() % 4 != 0) bytes->push_back('\0');
}

// Keeps references to the log and to the list of sizes, so both must outlive the reader. The
// position belongs to the reader: opening the log again starts at the first record.
class CFakeEventLogReader final : public IEventLogReader {
 public:
  CFakeEventLogReader(const CFakeEventLogs::Log& log, std::vector<std::uint32_t>& offered)
      : m_log(log), m_offered(offered) {}

  ErrorCode Read(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* read, std::uint32_t* needed) override {
    // Noted before anything can return, so reads that fail or meet the end are listed as well.
    m_offered.push_back(size);
    *read = 0;
    *needed = 0;
    if (m_nNext == m_log.records.size()) return m_log.endError;
    const std::string& first = m_log.records[m_nNext];
    // The position stays where it is, so the caller can repeat the read with a buffer of the
    // needed size and miss no record.
    if (first.size() > size) {
      *needed = static_cast<std::uint32_t>(first.size());
      return kErrorInsufficientBuffer;
    }
    // At least one record fits after the test above. With three records of 100 bytes and a buffer
    // of 250, this read copies two and reports 200 bytes; the next one starts at the third.
    while (m_nNext < m_log.records.size() && *read + m_log.records[m_nNext].size() <= size) {
      const std::string& record = m_log.records[m_nNext++];
      std::copy(record.begin(), record.end(), buffer + *read);
      *read += static_cast<std::uint32_t>(record.size());
    }
    return kErrorSuccess;
  }

 private:
  const CFakeEventLogs::Log& m_log;
  std::vector<std::uint32_t>& m_offered;
  std::size_t m_nNext = 0;
};

}  // namespace

// The variable part is built first because the fixed part holds offsets into it. Source "A" and
// computer "B" take 8 bytes, so with 56 fixed bytes the strings start at 64; one string "x" puts
// the data at 68; three data bytes are padded to a tail of 16, and the length is 56 + 16 + 4 = 76.
std::string EventRecordBytes(const EventRecordSpec& spec) {
  std::string tail;  // everything after the fixed part
  AppendText(&tail, spec.source);
  AppendText(&tail, spec.computer);
  PadToFour(&tail);
  // Offsets count from the start of the record, so this constant must equal the 56 bytes appended
  // below. With no user SID its offset is simply where the strings begin.
  const std::uint32_t sidOffset = kEventRecordFixedBytes + static_cast<std::uint32_t>(tail.size());
  const std::uint32_t stringOffset = sidOffset;
  for (const WString& text : spec.strings) AppendText(&tail, text);
  const std::uint32_t dataOffset = kEventRecordFixedBytes + static_cast<std::uint32_t>(tail.size());
  tail += spec.data;
  PadToFour(&tail);
  const std::uint32_t length = kEventRecordFixedBytes + static_cast<std::uint32_t>(tail.size()) + 4;
  std::string bytes;
  AppendLe32(&bytes, length);
  AppendLe32(&bytes, 0x654C664C);  // "LfLe"
  AppendLe32(&bytes, 1);           // record number
  // One second before the time written, so a reader that takes the wrong field gets a different
  // value. A time of 0 wraps to 0xFFFFFFFF.
  AppendLe32(&bytes, spec.timeWritten - 1);  // time generated
  AppendLe32(&bytes, spec.timeWritten);
  AppendLe32(&bytes, spec.eventId);
  AppendLe16(&bytes, spec.type);
  AppendLe16(&bytes, static_cast<std::uint16_t>(spec.strings.size()));
  AppendLe16(&bytes, spec.category);
  AppendLe16(&bytes, 0);  // reserved flags
  AppendLe32(&bytes, 0);  // closing record number
  AppendLe32(&bytes, stringOffset);
  AppendLe32(&bytes, 0);  // no user SID
  AppendLe32(&bytes, sidOffset);
  AppendLe32(&bytes, static_cast<std::uint32_t>(spec.data.size()));
  AppendLe32(&bytes, dataOffset);
  bytes += tail;
  AppendLe32(&bytes, length);
  return bytes;
}

ErrorCode CFakeEventLogs::Open(WStringView logName, std::unique_ptr<IEventLogReader>* log) {
  // The name asked for is lowered but the table's keys are not, so a test must store them in lower
  // case.
  const auto it = logs.find(ToLower(logName));
  if (it == logs.end()) return kErrorFileNotFound;
  if (it->second.openError != kErrorSuccess) return it->second.openError;
  *log = std::make_unique<CFakeEventLogReader>(it->second, offeredSizes);
  return kErrorSuccess;
}

CCheckHarness::CCheckHarness() : processes(walk, nullptr) {
  env.m_pParamMgr = &params;
  env.m_pVariableMgr = &variables;
  env.m_pProductMgr = &products;
  folders.folders[ShellFolder::kWindows] = u"C:\\Windows";
  folders.folders[ShellFolder::kSystem] = u"C:\\Windows\\system32";
  variables.SetVariable(u"windir", u"C:\\Windows");
  variables.SetVariable(u"sysdir", u"C:\\Windows\\system32");
  variables.SetVariable(u"temp", u"C:\\Windows\\Temp");
  platform.m_pFiles = files.get();
  platform.m_pShellFolders = &folders;
  platform.m_pRegistry = &registry;
  platform.m_pVersions = &versions;
  platform.m_pTrust = &trust;
  platform.m_pDownloader = &downloader;
  platform.m_pCheckMarker = &marker;
  platform.m_pOs = &os;
  platform.m_pServices = &services;
  platform.m_pClock = &clock;
  platform.m_pEventLogs = &eventLogs;
  platform.m_pProcesses = &processes;
  AttachPlatform(env, platform);
  EXPECT_EQ(RegisterCheckFamilies(keywords), kErrorSuccess);
}

LineResult CCheckHarness::Run(WStringView keyword, WStringView params, RunKind kind, WStringView product) {
  env.m_nRunKind = kind;
  CTroubleContext context(&env);
  context.m_strProduct = WString(product);
  const ErrorCode code = keywords.RunKeyword(kind, &context, WString(keyword), WString(params));
  return {code, context.m_nAnd, context.m_nOr, context.m_strDetail, context.m_strLack};
}

std::int32_t CCheckHarness::Outcome(WStringView keyword, WStringView params, RunKind kind) {
  const LineResult result = Run(WString(keyword) + u"_and", params, kind);
  // A failing code marks the test as failed but does not stop it; the flag is still returned. A
  // caller that expects an error code uses Run instead.
  EXPECT_EQ(result.code, kErrorSuccess) << ToUtf8(keyword) << " " << ToUtf8(params);
  return result.andFlag;
}

}  // namespace solvix::testing
