// The judge of `rules lint`: each line of plain rule text judged as a verify
// run judges it (checks/common/line_judge.h); across the files come what
// only the whole folder shows: ids used twice, missing descriptions and
// guide pages, products that product.db does not name.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/lint_files.h"
#include "cli/lint_findings.h"
#include "text/text.h"

namespace solvix {
class CKeywordHandlerMgr;
class CParamMgr;
}  // namespace solvix

namespace solvix::cli {

class CRuleLinter {
 public:
  CRuleLinter(const CKeywordHandlerMgr& keywords, const CParamMgr& params) : m_keywords(keywords), m_params(params) {}

  // What the data folder offers: products (its product.txt), languages and
  // guide pages (its Guide folder). Without it none of these is checked.
  void UseDataFolder(const WString& folder);

  // Judges one file; its findings are added to those of the files before.
  void Lint(const LintFile& file);

  const std::vector<LintFinding>& Findings() const { return m_arrFindings; }

 private:
  // A trouble block under way.
  struct Block {
    WString m_strId;
    int m_nLine = 0;
    int m_nColumn = 0;
    std::set<WString> m_setLanguages;
  };

  void Add(const LintFile& file, int line, int column, LintSeverity severity, std::string message, const char* rule);
  void LintLine(const LintFile& file, int number, const WString& line, std::optional<Block>& block);
  void CloseBlock(const LintFile& file, const Block& block);

  const CKeywordHandlerMgr& m_keywords;
  const CParamMgr& m_params;
  WString m_strGuideFolder;
  std::set<WString> m_setLanguages;
  bool m_bProductsKnown = false;
  std::set<WString> m_setProducts;
  std::map<WString, std::string> m_mapIds;  // trouble id -> where it first stood
  std::vector<LintFinding> m_arrFindings;
};

}  // namespace solvix::cli
