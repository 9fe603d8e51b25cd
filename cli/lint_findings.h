// What `rules lint` says about plain rule text: findings, each under one of
// the rules below, which the text and SARIF writers take as they are.
#pragma once

#include <string>

namespace solvix::cli {

struct LintRule {
  const char* m_szId;
  const char* m_szText;
};

// Every rule a finding may name, as SARIF lists them.
inline constexpr LintRule kLintRules[] = {
    {"encoding", "the file is UTF-8, or UTF-16 with a byte order mark"},
    {"line-split", "a line that is not a comment splits into a keyword, \"=\" and parameters"},
    {"unknown-keyword", "every keyword names a check the program knows"},
    {"suffix", "checks carry \"_and\" or \"_or\"; id, product, description and installpath carry none"},
    {"missing-params", "a keyword that takes parameters has some"},
    {"param-shape", "the parameter text fits the shape of its keyword"},
    {"operator", "a comparison operator is one the check knows"},
    {"percent", "the percent signs of variables come in pairs within each string"},
    {"duplicate-id", "a trouble id appears once across the rules"},
    {"missing-description", "a trouble has a description in every language the data folder offers"},
    {"missing-guide", "a trouble has a guide page in every language the data folder offers"},
    {"unknown-product", "a product line names a product of product.db, or common"},
    {"id-in-product-file", "the product file has no id lines"},
    {"outside-trouble", "check lines stand inside a trouble block"},
    {"line-ends", "lines end with CR LF, as the program's rule files have them"},
};

enum class LintSeverity { kError, kWarning };

struct LintFinding {
  std::string m_strPath;  // the file as the user named it (UTF-8)
  int m_nLine = 0;        // from 1, lines as an editor counts them
  int m_nColumn = 0;      // from 1, in characters
  LintSeverity m_eSeverity = LintSeverity::kError;
  std::string m_strMessage;
  std::string m_strRule;  // the id of one of kLintRules
};

}  // namespace solvix::cli
