// Every file keyword: existence, attributes, size, link time stamp, version
// and description, the file-creation probe, the temporary folder, the signed
// policy download and the hosts file.
#include <limits>

#include "checks/files/file_checks.h"

#include "checks/common/check_base.h"
#include "checks/common/find_line.h"
#include "checks/common/probe_folders.h"
#include "checks/files/file_version_info.h"
#include "engine/variable_mgr.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/shell_folders.h"
#include "streams/line_reader.h"

namespace solvix {

namespace {

constexpr std::uint32_t kAttributeReadOnly = 0x01;
constexpr std::uint32_t kAttributeHidden = 0x02;
constexpr std::uint32_t kAttributeSystem = 0x04;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr int kDownloadRounds = 3;
constexpr WStringView kFallbackTempFolder = u"c:\\Temp\\";
constexpr WStringView kVendorFolder = u"Vaultline";
constexpr WStringView kPolicyFolder = u"SolvezTmp";
// The download's own folder below it.
constexpr WStringView kOwnFolder = u"Solvix";

WString WithoutTrailingBackslashes(WStringView text) { return TrimRightChars(text, u"\\"); }

// exist_file / not_exist_file: whatever FindFirstFileW finds, wildcards and
// folders included.
class CFilePresence : public CKeyword_Base {
 public:
  CFilePresence(const KeywordDecl& decl, bool wantPresent) : CKeyword_Base(decl), m_bPresent(wantPresent) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString& path = strings[0];
    FindData data;
    const bool found = Platform(context).m_pFiles->FindFirst(path, &data) == kErrorSuccess;
    *outcome = found == m_bPresent;
    return kErrorSuccess;
  }

  // A report lists the files below each product's folder and the images of
  // what ran, so a file it lacks is missing only when it lies in the
  // product's folder; elsewhere the report cannot tell (50).
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportFileView* report = Report(context);
    if (!report) return kErrorNotSupported;
    const WString& path = strings[0];
    if (m_bPresent) {
      *outcome = report->ExistsFile(path);
      return kErrorSuccess;
    }
    const WString installPath = ExpandParam(context, u"%installpath%");
    if (installPath.empty()) return kErrorUnknownProduct;
    if (path.size() < installPath.size() || !EqualsNoCase(WStringView(path).substr(0, installPath.size()), installPath)) {
      return kErrorNotSupported;
    }
    *outcome = !report->ExistsFile(path);
    return kErrorSuccess;
  }

 private:
  bool m_bPresent;
};

// Attribute letters d, r, h, s: "==" when every listed one is set, "!=" when
// not every one is.
class CKeyword_compare_file_attribute final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

  static bool AttributeMask(WStringView letters, std::uint32_t* mask) {
    *mask = 0;
    for (const char16_t c : ToLower(Trim(letters))) {
      switch (c) {
        case u'd': *mask |= kAttributeDirectory; break;
        case u'r': *mask |= kAttributeReadOnly; break;
        case u'h': *mask |= kAttributeHidden; break;
        case u's': *mask |= kAttributeSystem; break;
        default: return false;
      }
    }
    return true;
  }

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    Line line;
    const ErrorCode err = Parse(context, strings, &line);
    if (err != kErrorSuccess) return err;
    FileStatus status;
    if (Platform(context).m_pFiles->GetStatus(line.path, &status) != kErrorSuccess) return kErrorNotFound;
    *outcome = line.Matches(status.m_dwAttributes);
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportFileView* report = Report(context);
    if (!report) return kErrorNotSupported;
    Line line;
    const ErrorCode err = Parse(context, strings, &line);
    if (err != kErrorSuccess) return err;
    std::uint32_t attributes = 0;
    if (!report->GetFileAttr(line.path, &attributes)) return kErrorNotFound;
    *outcome = line.Matches(attributes);
    return kErrorSuccess;
  }

 private:
  struct Line {
    bool equal = true;  // "==", else "!="
    WString path;       // without trailing backslashes
    std::uint32_t mask = 0;
    bool Matches(std::uint32_t attributes) const { return ((attributes & mask) == mask) == equal; }
  };

  static ErrorCode Parse(const CTroubleContext* context, const WStringArray& strings, Line* line) {
    line->equal = strings[1] == u"==";
    line->path = WithoutTrailingBackslashes(strings[0]);
    return AttributeMask(strings[2], &line->mask) ? kErrorSuccess : kErrorBadFormat;
  }
};

// The 64-bit size against a decimal value, read 64 bits wide so that a rule
// can name sizes of 2 GB and more. The live comparison is unsigned (a
// negative value widens to a huge one); the report's is signed.
class CKeyword_compare_file_size final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    FileStatus status;
    if (Platform(context).m_pFiles->GetStatus(strings[0], &status) != kErrorSuccess) {
      return kErrorNotFound;
    }
    const auto expected = static_cast<std::uint64_t>(ParseInt(strings[2]));
    bool result = false;
    CompareNumbers(strings[1], status.m_nSize, expected, &result);
    *outcome = result;
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportFileView* report = Report(context);
    if (!report) return kErrorNotSupported;
    std::uint64_t size = 0;
    if (!report->GetFileSize(strings[0], &size)) return kErrorNotFound;
    const std::int64_t actual = size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                    ? std::numeric_limits<std::int64_t>::max()
                                    : static_cast<std::int64_t>(size);
    bool result = false;
    CompareNumbers(strings[1], actual, ParseInt(strings[2]), &result);
    *outcome = result;
    return kErrorSuccess;
  }
};

// The link time stamp of a PE image against a hexadecimal value.
class CKeyword_compare_file_timestamp final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    std::uint32_t stamp = 0;
    const ErrorCode err = ReadPeLinkTimeStamp(strings[0], &stamp);
    if (err != kErrorSuccess) return kErrorFileNotFound;
    std::uint32_t expected = 0;
    if (!ScanHex(strings[2], &expected)) return kErrorBadFormat;
    bool result = false;
    CompareNumbers(strings[1], stamp, expected, &result);
    *outcome = result;
    return kErrorSuccess;
  }
};

// a.b.c.d, each number cut to 16 bits, packed so that one comparison orders
// major, minor, build and revision in turn.
bool ParseVersion(WStringView text, std::uint64_t* packed) {
  std::uint64_t value = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != u'.') return false;
      ++pos;
    }
    std::int32_t number = 0;
    std::size_t used = 0;
    if (!ScanDecimal(text.substr(pos), &number, &used)) return false;
    pos += used;
    value = (value << 16) | (static_cast<std::uint32_t>(number) & 0xFFFF);
  }
  *packed = value;
  return true;
}

class CKeyword_compare_file_version final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    CFileVersionInfo info(*Platform(context).m_pVersions);
    const ErrorCode err = info.Create(strings[0]);
    if (err != kErrorSuccess) return err;
    std::uint64_t expected = 0;
    if (!ParseVersion(strings[2], &expected)) return kErrorBadFormat;
    bool result = false;
    CompareNumbers(strings[1],
                   PackVersion(info.FileMajor(), info.FileMinor(), info.FileBuild(), info.FileRevision()), expected,
                   &result);
    *outcome = result;
    return kErrorSuccess;
  }

  // The report form looks the file up first and learns that the operator is
  // unknown only at the end.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportFileView* report = Report(context);
    if (!report) return kErrorNotSupported;
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    if (!report->GetFileVersion(strings[0], &a, &b, &c, &d)) return kErrorNotFound;
    std::uint64_t expected = 0;
    if (!ParseVersion(strings[2], &expected)) return kErrorBadFormat;
    bool result = false;
    if (CompareNumbers(strings[1], PackVersion(a, b, c, d), expected, &result) != kErrorSuccess) {
      return kErrorBadFormat;
    }
    *outcome = result;
    return kErrorSuccess;
  }

 private:
  static std::uint64_t PackVersion(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (std::uint64_t{a & 0xFFFF} << 48) | (std::uint64_t{b & 0xFFFF} << 32) | (std::uint64_t{c & 0xFFFF} << 16) |
           (d & 0xFFFF);
  }
};

class CKeyword_exist_file_description final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    CFileVersionInfo info(*Platform(context).m_pVersions);
    const ErrorCode err = info.Create(strings[0]);
    // No file there is no file with that description: a certain "no". A
    // file that is there and whose version cannot be read decides nothing.
    if (err == kErrorFileNotFound || err == kErrorPathNotFound) {
      *outcome = false;
      return kErrorSuccess;
    }
    if (err != kErrorSuccess) return err;
    *outcome = ToLower(info.FileDescription()).find(ToLower(strings[1])) != WString::npos;
    return kErrorSuccess;
  }
};

// Creates a new file at the path and removes it again, with the folders it
// had to make. A file that is already there counts as one that cannot be
// created, and is left alone. What the probe makes gets the default security
// of its parent folder.
class CKeyword_can_not_create_file final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    CProbeFolders folders;
    WString path;
    bool folderMade = false;
    const ErrorCode err = folders.Make(context, strings[0], &path, &folderMade);
    if (err != kErrorSuccess) return err;
    bool cannot = !folderMade;
    if (!cannot) {
      CFile file;
      if (file.Open(path, FileAccess::kReadWrite, FileDisposition::kCreateNew, kShareNone) == kErrorSuccess) {
        file.Close();
        Platform(context).m_pFiles->RemoveFile(path);
      } else {
        cannot = true;
      }
    }
    *outcome = cannot;
    return kErrorSuccess;
  }
};

// The temporary folder is one of the listed folders.
class CKeyword_check_temppath final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WStringArray& folders = strings;
    const auto clean = [&](WStringView text) { return WithoutTrailingBackslashes(Trim(ExpandParam(context, text))); };
    const WString temp = clean(u"%temp%");
    bool result = false;
    for (const WString& folder : folders) {
      if (EqualsNoCase(clean(folder), temp)) {
        result = true;
        break;
      }
    }
    *outcome = result;
    return kErrorSuccess;
  }
};

// Downloads a policy file into the temporary folder and tests its signature;
// the download is removed again.
class CKeyword_check_policy_file final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString url = WithoutTrailingBackslashes(strings[0]);
    const WString& name = strings[1];
    WString temp;
    IShellFolders* folders = Platform(context).m_pShellFolders;
    if (!folders || folders->GetTempFolder(&temp) != kErrorSuccess) temp = WString(kFallbackTempFolder);
    // The user's temporary folder is open to programs without this one's
    // rights, and "Vaultline" in it is the guarded product's own: the folders
    // of the download's path are made where they are missing and otherwise
    // left as they are, and the download goes into a new folder of this
    // program's own below them, so that the file cannot be swapped between
    // its download and its check and nothing that was there is touched.
    const WString policy =
        WithoutTrailingBackslashes(temp) + u"\\" + WString(kVendorFolder) + u"\\" + WString(kPolicyFolder);
    WStringArray made;
    WString own;
    IFileSystem& files = *Platform(context).m_pFiles;
    if (!files.CreateFolderTree(policy, &made) ||
        files.CreateOwnPrivateFolder(policy, kOwnFolder, &own) != kErrorSuccess) {
      *outcome = true;  // nothing could be downloaded
      return kErrorSuccess;
    }
    const WString target = own + u"\\" + name;
    CFile downloaded;
    if (!Platform(context).m_pDownloader->DownloadFile(target, url, kDownloadRounds, &downloaded)) {
      files.DeleteFolderTree(own);
      *outcome = true;
      return kErrorSuccess;
    }
    // Checked through the handle that holds the download, not by name again.
    *outcome = !IsFileSigned(*Platform(context).m_pTrust, downloaded, target);
    downloaded.Close();
    files.DeleteFolderTree(own);
    return kErrorSuccess;
  }
};

// Whether a line of the hosts file, comment cut off, holds every text; how
// the reading ended as FindLineWithKeywords says it (find_line.h).
ErrorCode FindLineWithTexts(WStringView path, const WStringArray& texts, bool* found) {
  *found = false;
  CLineReaderAuto reader;
  if (const ErrorCode err = reader.Open(path); err != kErrorSuccess) return err;
  WString line;
  while (reader.ReadLine(line, kCpAcp)) {
    const std::size_t hash = line.find(u'#');
    const WString content = ToLower(Trim(WStringView(line).substr(0, hash)));
    if (!content.empty() && LineHoldsTexts(content, texts, kMatchAll)) {
      *found = true;
      return kErrorSuccess;
    }
  }
  return reader.Status();
}

class CKeyword_exist_hosts final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    WString hosts;
    if (context->m_pEnv && context->m_pEnv->m_pVariableMgr) {
      context->m_pEnv->m_pVariableMgr->Expand(u"%sysdir%\\drivers\\etc\\hosts", &hosts);
    }
    return Search(context, hosts, strings, outcome);
  }

  // The report carries the hosts file as a document, written out when the
  // report was read.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportFileView* report = Report(context);
    if (!report) return kErrorNotSupported;
    return Search(context, report->GetDocumentFolder() + u"\\hosts", strings, outcome);
  }

 private:
  // No hosts file holds no entry; one that is there and was not read whole
  // decides nothing.
  static ErrorCode Search(CTroubleContext* context, const WString& hosts, const WStringArray& texts,
                          CheckOutcome* outcome) {
    bool found = false;
    const ErrorCode err = FindLineWithTexts(hosts, texts, &found);
    return JudgeLogRead(context, hosts, err, found, outcome);
  }
};

constexpr KeywordDecl kFileKeywords[] = {
    Expanding({u"compare_file_version", true, CheckForms::kBoth, true, "SZ_COMPARE_NORMAL",
               &Make<CKeyword_compare_file_version>, nullptr, nullptr, OperatorCheck::kLateInReport},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    Expanding({u"compare_file_attribute", true, CheckForms::kBoth, true, "SZ_COMPARE_NORMAL",
               &Make<CKeyword_compare_file_attribute>, &IsEqualityOperator},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    Expanding({u"exist_file", true, CheckForms::kBoth, true, "SZ", &Make<CFilePresence, true>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    Expanding({u"not_exist_file", true, CheckForms::kBoth, true, "SZ", &Make<CFilePresence, false>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    // No report form: a report records no link time stamps, and a line that
    // let the trouble's other lines decide would find every faulty build
    // wherever the file merely exists.
    Expanding({u"compare_file_timestamp", true, CheckForms::kLive, true, "SZ_COMPARE_NORMAL",
               &Make<CKeyword_compare_file_timestamp>},
              ExpandedStrings::kFirst),
    Expanding({u"can_not_create_file", true, CheckForms::kLive, true, "SZ", &Make<CKeyword_can_not_create_file>},
              ExpandedStrings::kFirst),
    Expanding({u"exist_file_description", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKeyword_exist_file_description>},
              ExpandedStrings::kFirst),
    {u"check_temppath", true, CheckForms::kLive, true, "MULTI_SZ", &Make<CKeyword_check_temppath>},
    {u"exist_hosts", true, CheckForms::kBoth, true, "MULTI_SZ+: text, ... (one at least)", &Make<CKeyword_exist_hosts>},
    Expanding({u"compare_file_size", true, CheckForms::kBoth, true, "SZ_COMPARE_NORMAL", &Make<CKeyword_compare_file_size>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    Expanding({u"check_policy_file", true, CheckForms::kLive, true, "SZ_SZ", &Make<CKeyword_check_policy_file>},
              ExpandedStrings::kFirstTwo),
};

}  // namespace

std::span<const KeywordDecl> FileKeywords() { return kFileKeywords; }

}  // namespace solvix
