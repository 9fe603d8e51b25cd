/*
 * Turns the bundle's enciphered rule files into lists of split lines for the scan job's walks.
 * ReadRuleFile drives one CRuleFileReader per file: the bundle hands over the bytes, the stream
 * deciphers them, the line reader cuts them and SplitRuleLine sorts each line.
 * CPreparedRules::Prepare does this ahead of time for the product file and the listed trouble
 * files. Errors travel inside ReadRules, so a file that fails does not keep the others from being
 * read.
 */
#include "engine/rule_file.h"

#include "platform/folder.h"

namespace solvix {

bool IsTroubleFileName(WStringView name) { return !EqualsNoCase(name, kSkippedTroubleFile); }

ErrorCode FindTroubleFile(const CRuleBundle& bundle) {
  std::vector<WString> paths;
  if (const ErrorCode err = ListTroubleFiles(bundle, &paths); err != kErrorSuccess) return err;
  // A folder that lists only common.db ends up here with no paths and counts as holding no file.
  return paths.empty() ? kErrorFileNotFound : kErrorSuccess;
}

RuleLineKind SplitRuleLine(WStringView line, WString* keyword, WString* params) {
  std::size_t start = 0;
  while (start < line.size() && IsCSpace(line[start])) ++start;
  const WStringView rest = line.substr(start);
  if (rest.empty() || rest.front() == u';') return RuleLineKind::kIgnored;
  // "  id=a=b" gives the keyword "id" and the parameters "a=b"; "id =x" keeps its blank in the
  // keyword.
  const std::size_t equals = rest.find(u'=');
  // Both outputs stay as they were for this kind and for ignored lines, so a caller must look at
  // the kind before the texts.
  if (equals == WStringView::npos || equals == 0) return RuleLineKind::kNoKeyword;
  *keyword = WString(rest.substr(0, equals));
  *params = WString(rest.substr(equals + 1));
  return RuleLineKind::kKeyword;
}

CRuleFileReader::CRuleFileReader(const RuleFileKey& key) : m_stream(key) {}

CRuleFileReader::~CRuleFileReader() {
  // The line reader holds a pointer to m_stream, so it goes before the stream is closed.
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

namespace solvix {

ReadRules ReadRuleFile(const CRuleBundle& bundle, const RuleFileKey& key, WStringView path) {
  ReadRules rules;
  CRuleFileReader reader(key);
  // The bundle names its files below its folder, with backslashes (a slash
  // separates folders on both systems).
  const WString& folder = bundle.Folder();
  // With the folder "C:\Data" (7 characters) a path needs at least 9, and path[7] must be a
  // separator, so "C:\Database\x.db" is refused. The length test comes first to keep that index in
  // range.
  const bool below = path.size() > folder.size() + 1 && EqualsNoCase(path.substr(0, folder.size()), folder) &&
                     (path[folder.size()] == u'\\' || path[folder.size()] == u'/');
  rules.nOpenError = below ? reader.Open(bundle, ReplaceAll(path.substr(folder.size() + 1), u"/", u"\\"))
                           : kErrorInvalidImageHash;
  if (rules.nOpenError != kErrorSuccess) return rules;
  RuleLine rule;
  WStringView text;  // valid until the next line is read
  while (reader.ReadLine(&text)) {
    // Counted before ignored lines are dropped, so the numbers match the file.
    ++rule.m_nNumber;
    rule.m_eKind = SplitRuleLine(text, &rule.m_strKeyword, &rule.m_strParams);
    // An ignored line is nothing to any walk.
    if (rule.m_eKind != RuleLineKind::kIgnored) rules.arrLines.push_back(rule);
  }
  rules.nEndStatus = reader.EndStatus();
  return rules;
}

ErrorCode ListTroubleFiles(const CRuleBundle& bundle, std::vector<WString>* paths) {
  paths->clear();
  std::vector<WString> names;
  if (const ErrorCode err = bundle.ListTroubleFiles(&names); err != kErrorSuccess) return err;
  const WString folder = bundle.Folder() + u"\\" + WString(kTroublesFolderName);
  for (const WString& name : names) {
    if (IsTroubleFileName(name)) paths->push_back(Format(u"%s\\%s", folder, name));
  }
  return kErrorSuccess;
}

std::shared_ptr<const CPreparedRules> CPreparedRules::Prepare(const CRuleBundle& bundle, const RuleFileKey& key) {
  auto rules = std::make_shared<CPreparedRules>();
  const WString& folder = bundle.Folder();
  const WString product = folder + u"\\" + WString(kProductFileName);
  rules->m_arrFiles.emplace_back(product, ReadRuleFile(bundle, key, product));
  rules->m_nListError = ListTroubleFiles(bundle, &rules->m_arrTroubleFiles);
  // A failed listing leaves m_arrTroubleFiles empty, and only the product file is held then.
  for (const WString& path : rules->m_arrTroubleFiles) rules->m_arrFiles.emplace_back(path, ReadRuleFile(bundle, key, path));
  return rules;
}

const ReadRules* CPreparedRules::Find(WStringView path) const {
  for (const auto& [name, rules] : m_arrFiles) {
    // The match is exact, case included; on null WalkRuleFile reads the file itself.
    if (name == path) return &rules;
  }
  return nullptr;
}

}  // namespace solvix
