#include "engine/rule_file.h"

#include "platform/folder.h"

namespace solvix {

bool IsTroubleFile(const FindData& entry) { return !entry.IsDotEntry() && IsTroubleFileName(entry.m_strName); }

bool IsTroubleFileName(WStringView name) { return !EqualsNoCase(name, kSkippedTroubleFile); }

ErrorCode FindTroubleFile(WStringView troublesFolder) {
  CFindFile finder;
  FindData entry;
  const ErrorCode err = finder.First(WString(troublesFolder) + WString(kTroubleFilePattern), &entry);
  if (err != kErrorSuccess) return err;
  do {
    if (IsTroubleFile(entry)) return kErrorSuccess;
  } while (finder.Next(&entry));
  return kErrorFileNotFound;
}

RuleLineKind SplitRuleLine(WStringView line, WString* keyword, WString* params) {
  std::size_t start = 0;
  while (start < line.size() && IsCSpace(line[start])) ++start;
  const WStringView rest = line.substr(start);
  if (rest.empty() || rest.front() == u';') return RuleLineKind::kIgnored;
  const std::size_t equals = rest.find(u'=');
  if (equals == WStringView::npos || equals == 0) return RuleLineKind::kNoKeyword;
  *keyword = WString(rest.substr(0, equals));
  *params = WString(rest.substr(equals + 1));
  return RuleLineKind::kKeyword;
}

CRuleFileReader::CRuleFileReader(const RuleFileKey& key) : m_stream(key) {}

CRuleFileReader::~CRuleFileReader() {
  m_pReader.reset();
  m_stream.Close();
}

ErrorCode CRuleFileReader::Open(const CRuleBundle& bundle, WStringView path) {
  std::string bytes;
  if (const ErrorCode error = bundle.Read(path, &bytes).ReadError(); error != kErrorSuccess) {
    return error == kErrorFileNotFound ? kErrorNotFound : error;
  }
  if (!m_stream.OpenBytes(std::move(bytes))) return kErrorBadFormat;
  m_pReader = std::make_unique<CLineReaderW>(&m_stream);
  return kErrorSuccess;
}

bool CRuleFileReader::ReadLine(WStringView* line) {
  *line = {};
  return m_pReader && m_pReader->ReadLineView(line);
}

}  // namespace solvix
