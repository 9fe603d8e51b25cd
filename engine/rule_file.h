// Rule files: where they lie, how one is opened and read, and how a line
// splits into keyword and parameters.
#pragma once

#include <memory>
#include <vector>

#include "platform/errors.h"
#include "streams/line_reader.h"
#include "streams/rule_bundle.h"
#include "streams/secure_stream.h"
#include "text/text.h"

namespace solvix {

inline constexpr WStringView kProductFileName = u"product.db";
inline constexpr WStringView kTroublesFolderName = u"Troubles";
inline constexpr WStringView kTroubleFilePattern = u"\\*.db";
// A trouble file of this name (any case) is never read.
inline constexpr WStringView kSkippedTroubleFile = u"common.db";

enum class RuleLineKind {
  kIgnored,    // empty after its leading white space, or a ";" comment
  kNoKeyword,  // no "=", or "=" first: a bad line
  kKeyword,    // keyword and parameters, neither trimmed further
};

// Whether a name the rule bundle lists in its trouble folder is a trouble
// file the walks read (not common.db; the bundle leaves dot entries out).
bool IsTroubleFileName(WStringView name);
// 0 when `bundle` holds a trouble file to read; else the listing's error (3
// when the folder is not there) or 2 when it holds none.
ErrorCode FindTroubleFile(const CRuleBundle& bundle);

// Leading C white space is removed; the line is split at its first "=".
RuleLineKind SplitRuleLine(WStringView line, WString* keyword, WString* params);

// One line of a rule file as the walks take it.
struct RuleLine {
  int m_nNumber = 0;  // from 1, every line of the file counted
  RuleLineKind m_eKind = RuleLineKind::kIgnored;
  WString m_strKeyword;
  WString m_strParams;
};

// A rule file read whole: its lines but the ignored ones, already deciphered,
// decoded and split, with how the reading ended.
struct ReadRules {
  // 0, or why the file could not be opened (CRuleFileReader::Open); no lines
  // then.
  ErrorCode nOpenError = kErrorSuccess;
  std::vector<RuleLine> arrLines;
  // CRuleFileReader::EndStatus after the last line.
  ErrorCode nEndStatus = kErrorSuccess;
};

// Reads the rule file at the full path `path` through `bundle` (a path that
// is not below the bundle's folder is refused as kErrorInvalidImageHash).
ReadRules ReadRuleFile(const CRuleBundle& bundle, const RuleFileKey& key, WStringView path);

// The trouble files the walks read, full paths in the order the bundle lists
// them (the folder's listing, or a rule test's files in memory), common.db
// left out; 0 (however many), or the listing's error.
ErrorCode ListTroubleFiles(const CRuleBundle& bundle, std::vector<WString>* paths);

// The rule files of a data folder read, deciphered and split once, for many
// runs: a triage's workers walk the same lines instead of each report reading
// every file again. Immutable once made, so threads share it; what it holds is
// what a walk of the files would have read when it was made (the bundle
// checks each file's bytes then).
class CPreparedRules {
 public:
  // product.db and every trouble file below `bundle`'s folder.
  static std::shared_ptr<const CPreparedRules> Prepare(const CRuleBundle& bundle, const RuleFileKey& key);

  // The trouble folder's listing as ListTroubleFiles gave it (none read when
  // it failed).
  ErrorCode TroubleListError() const { return m_nListError; }
  const std::vector<WString>& TroubleFiles() const { return m_arrTroubleFiles; }
  // The file read at `path` (as the walks form it); null for one not prepared.
  const ReadRules* Find(WStringView path) const;

 private:
  ErrorCode m_nListError = kErrorSuccess;
  std::vector<WString> m_arrTroubleFiles;
  std::vector<std::pair<WString, ReadRules>> m_arrFiles;
};

// One enciphered rule file read line by line.
class CRuleFileReader {
 public:
  explicit CRuleFileReader(const RuleFileKey& key);
  ~CRuleFileReader();
  CRuleFileReader(const CRuleFileReader&) = delete;
  CRuleFileReader& operator=(const CRuleFileReader&) = delete;

  // Reads the file `path` (below the bundle's folder) once, through the
  // bundle, and deciphers the very bytes the bundle checked. 1168 when the
  // file does not exist; the file's own error when it cannot be read (5
  // access denied, a folder included; 222 a pipe or a device; 1921 a loop of
  // links); kErrorInvalidImageHash when the signed bundle refuses it (not
  // listed, or changed since it was signed); 11 when the cipher cannot be
  // set up.
  ErrorCode Open(const CRuleBundle& bundle, WStringView path);
  // The next line (byte order mark removed, encoded lines decoded); false at
  // the end of the file. The view lasts until the next call (the reader's
  // CLineReaderW::ReadLineView): a line is not copied to be handed out.
  bool ReadLine(WStringView* line);
  // Once ReadLine has said false: 0 when the file was deciphered to its end,
  // 11 when a step failed (a wrong key or a damaged file). With a wrong key
  // the lines handed out were noise, so a walk must not take its silence
  // for a verdict.
  // 13 when a line ran over kMaxLineBytes (the data ended there).
  ErrorCode EndStatus() const {
    if (m_stream.HasFailed()) return kErrorBadFormat;
    return m_pReader && m_pReader->LineTooLong() ? kErrorInvalidData : kErrorSuccess;
  }

 private:
  CSecureUnicodeFileInputStream m_stream;
  std::unique_ptr<CLineReaderW> m_pReader;
};

}  // namespace solvix
