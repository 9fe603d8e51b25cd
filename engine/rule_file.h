// Rule files: where they lie, how one is opened and read, and how a line
// splits into keyword and parameters.
#pragma once

#include <memory>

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

struct FindData;

// Whether an entry of the trouble folder's "*.db" listing is a trouble file
// that the walks read (not "." or "..", not common.db).
bool IsTroubleFile(const FindData& entry);
// The same for a name the rule bundle lists (dot entries already left out).
bool IsTroubleFileName(WStringView name);
// 0 when `troublesFolder` holds a trouble file to read; else the listing's
// error (3 when the folder is not there) or 2 when it holds none.
ErrorCode FindTroubleFile(WStringView troublesFolder);

// Leading C white space is removed; the line is split at its first "=".
RuleLineKind SplitRuleLine(WStringView line, WString* keyword, WString* params);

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
