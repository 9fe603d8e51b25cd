// solvix-cli rules lint: plain rule text (UTF-8 or UTF-16, as rule authors
// write it) checked without a computer and without enciphering. Each line
// is judged as a verify run judges it (engine/line_judge.h); across the
// files come what only the whole folder shows: ids used twice, missing
// descriptions and guide pages, products that product.db does not name.
//
// Diagnostics read "path:line:column: error|warning: message [rule]", the
// form compilers use, so editors jump to them; columns count characters
// from 1. --format sarif writes one SARIF 2.1.0 document instead.
#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checks/check_families.h"
#include "checks/common/line_judge.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/variable_mgr.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/folder.h"

namespace solvix::cli {

namespace {

struct LintRule {
  const char* m_szId;
  const char* m_szText;
};

// Every rule a diagnostic may name, as SARIF lists them.
constexpr LintRule kLintRules[] = {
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

enum class Severity { kError, kWarning };

struct Finding {
  std::string m_strPath;
  int m_nLine = 0;
  int m_nColumn = 0;
  Severity m_eSeverity = Severity::kError;
  std::string m_strMessage;
  std::string m_strRule;
};

struct LintFile {
  WString m_strPath;         // as the platform opens it
  std::string m_strDisplay;  // as diagnostics name it
  bool m_bProductFile = false;
};

struct LintOptions {
  std::vector<std::string> arrPaths;
  std::string strData;
  std::string strFormat = "text";
  std::string strFailOn = "warning";
};

constexpr WStringView kPlainProductFile = u"product.txt";

WString Join(const WString& folder, WStringView name) { return folder + u"\\" + WString(name); }

bool IsFolder(const WString& path) {
  FileStatus status;
  return GetFileStatus(path, &status) == kErrorSuccess && status.IsDirectory();
}

bool IsFile(const WString& path) {
  FileStatus status;
  return GetFileStatus(path, &status) == kErrorSuccess && !status.IsDirectory();
}

// The names of a folder's entries that match `pattern`, sorted, folders or files.
std::vector<WString> ListNames(const WString& folder, WStringView pattern, bool folders) {
  std::vector<WString> names;
  CFindFile finder;
  FindData entry;
  if (finder.First(Join(folder, pattern), &entry) != kErrorSuccess) return names;
  do {
    if (entry.IsDotEntry() || entry.IsDirectory() != folders) continue;
    names.push_back(entry.m_strName);
  } while (finder.Next(&entry));
  std::sort(names.begin(), names.end());
  return names;
}

WString ParentOf(const WString& path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  return cut == WString::npos ? WString(u".") : path.substr(0, cut);
}

// The data folder that product names, languages and guide pages come from:
// --data, else the folder the first argument belongs to.
std::optional<WString> FindDataFolder(const LintOptions& options) {
  if (!options.strData.empty()) return TrimRightChars(ArgPath(options.strData), u"\\/");
  WString path = TrimRightChars(ArgPath(options.arrPaths.front()), u"\\/");
  if (!IsFolder(path)) path = ParentOf(path);
  if (EqualsNoCase(PathFileName(path), u"Troubles")) path = ParentOf(path);
  if (IsFile(Join(path, kPlainProductFile)) || IsFolder(Join(path, u"Guide"))) return path;
  return std::nullopt;
}

// The column of a code-unit offset: characters from 1, a surrogate pair
// counting once.
int ColumnOf(WStringView line, std::size_t offset) {
  int column = 1;
  for (std::size_t i = 0; i < offset && i < line.size(); ++i) {
    if (line[i] < 0xDC00 || line[i] > 0xDFFF) ++column;
  }
  return column;
}

// Lines as an editor counts them: CR LF, LF and CR each end one.
std::vector<WString> EditorLines(WStringView text) {
  if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
  std::vector<WString> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The offset of the first percent sign that opens a reference with no
// closing one, within one string as the variables expand it; npos when they
// pair up.
std::size_t UnpairedPercent(WStringView text) {
  std::size_t open = 0;
  std::size_t close = 0;
  for (std::size_t pos = 0; NextPercentReference(text, pos, &open, &close); pos = close + 1) {
    if (close == WStringView::npos) return open;
  }
  return WStringView::npos;
}

// The same over the strings of a parameter text: each quoted string on its
// own (the checks expand them one by one), the whole text when it has no
// quotes. An offset into `params`.
std::size_t UnpairedPercentInParams(WStringView params) {
  if (params.find(u'"') == WStringView::npos) return UnpairedPercent(params);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = params.find(u'"', pos);
    if (open == WStringView::npos) return WStringView::npos;
    const std::size_t close = params.find(u'"', open + 1);
    if (close == WStringView::npos) return WStringView::npos;
    const std::size_t at = UnpairedPercent(params.substr(open + 1, close - open - 1));
    if (at != WStringView::npos) return open + 1 + at;
    pos = close + 1;
  }
}

std::string Quoted(WStringView text) { return "'" + ToUtf8(text) + "'"; }

class CLinter {
 public:
  CLinter(const CKeywordHandlerMgr& keywords, const CParamMgr& params) : m_keywords(keywords), m_params(params) {}

  // What the data folder offers: products, languages, guide pages.
  void UseDataFolder(const WString& folder) {
    m_strGuideFolder = Join(folder, u"Guide");
    for (const WString& page : ListNames(m_strGuideFolder, u"*", true)) {
      for (const WString& language : ListNames(Join(m_strGuideFolder, page), u"*", true)) {
        m_setLanguages.insert(ToLower(language));
      }
    }
    std::string bytes;
    WString text;
    std::string message;
    if (ReadWholeFile(Join(folder, kPlainProductFile), &bytes) != kErrorSuccess ||
        !DecodePlainText(bytes, &text, &message)) {
      return;
    }
    m_bProductsKnown = true;
    WString keyword;
    WString params;
    for (const WString& line : EditorLines(text)) {
      if (SplitRuleLine(line, &keyword, &params) == RuleLineKind::kKeyword && keyword == u"product") {
        m_setProducts.insert(params);
      }
    }
  }

  void Lint(const LintFile& file) {
    std::string bytes;
    if (const ErrorCode err = ReadWholeFile(file.m_strPath, &bytes); err != kErrorSuccess) {
      Add(file, 1, 1, Severity::kError, DescribeFileError(err, file.m_strPath), "encoding");
      return;
    }
    WString text;
    std::string message;
    if (!DecodePlainText(bytes, &text, &message)) {
      Add(file, 1, 1, Severity::kError, message, "encoding");
      return;
    }
    std::optional<Block> block;
    const std::vector<WString> lines = EditorLines(text);
    if (const std::size_t bare = FindBareLineBreak(text); bare != WString::npos) {
      const std::size_t lineStart = text.find_last_of(u"\r\n", bare == 0 ? WString::npos : bare - 1);
      const std::size_t start = lineStart == WString::npos ? 0 : lineStart + 1;
      const int number = static_cast<int>(EditorLines(WStringView(text).substr(0, start)).size()) + 1;
      Add(file, number, ColumnOf(WStringView(text).substr(start), bare - start), Severity::kWarning,
          std::string("this line ends with a bare ") + (text[bare] == u'\n' ? "LF" : "CR") +
              ": the program's rule files end lines with CR LF, and its line reader takes an empty line between "
              "two bare line ends for none",
          "line-ends");
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      LintLine(file, static_cast<int>(i + 1), lines[i], block);
    }
    if (block) CloseBlock(file, *block);
  }

  const std::vector<Finding>& Findings() const { return m_arrFindings; }

 private:
  // A trouble block under way.
  struct Block {
    WString m_strId;
    int m_nLine = 0;
    int m_nColumn = 0;
    std::set<WString> m_setLanguages;
  };

  void Add(const LintFile& file, int line, int column, Severity severity, std::string message, const char* rule) {
    m_arrFindings.push_back({file.m_strDisplay, line, column, severity, std::move(message), rule});
  }

  void LintLine(const LintFile& file, int number, const WString& line, std::optional<Block>& block) {
    const LineJudgement j = JudgeRuleLine(m_keywords, m_params, line);
    if (j.m_eKind == RuleLineKind::kIgnored) return;
    if (j.m_eKind == RuleLineKind::kNoKeyword) {
      const std::size_t first = line.find_first_not_of(u" \t\v\f");
      Add(file, number, ColumnOf(line, first), Severity::kError,
          line.find(u'=') == WString::npos ? "the line has no \"=\": neither a keyword line nor a comment"
                                           : "the line begins with \"=\": it has no keyword",
          "line-split");
      return;
    }
    const int keywordColumn = ColumnOf(line, j.m_nKeywordAt);
    const int paramsColumn = ColumnOf(line, j.m_nParamsAt);
    if (file.m_bProductFile && j.m_strKeyword == u"id") {
      Add(file, number, keywordColumn, Severity::kError,
          "the product file has no trouble blocks: an id line is a bad line", "id-in-product-file");
      return;
    }
    switch (j.m_eFault) {
      case LineFault::kNone:
      case LineFault::kNoKeyword: break;
      case LineFault::kUnknownKeyword: {
        std::string message = "unknown keyword " + Quoted(j.m_strKeyword);
        if (j.m_strKeyword != TrimRightChars(j.m_strKeyword, u" \t")) {
          message += " (a blank before \"=\" belongs to the keyword)";
        }
        Add(file, number, keywordColumn, Severity::kError, message, "unknown-keyword");
        break;
      }
      case LineFault::kSuffix:
        if (j.m_nMode == kModePlain) {
          Add(file, number, paramsColumn - 1, Severity::kError,
              Quoted(j.m_strName) + " is a check: it needs \"_and\" or \"_or\"", "suffix");
        } else {
          Add(file, number, ColumnOf(line, j.m_nKeywordAt + j.m_strName.size()), Severity::kError,
              Quoted(j.m_strName) + " takes no \"_and\" or \"_or\"", "suffix");
        }
        break;
      case LineFault::kMissingParams:
        Add(file, number, paramsColumn, Severity::kError, Quoted(j.m_strKeyword) + " needs parameters",
            "missing-params");
        break;
      case LineFault::kShape:
        Add(file, number, paramsColumn, Severity::kError,
            "the parameters of " + Quoted(j.m_strKeyword) + " do not fit its shape " +
                std::string(j.m_pDecl->m_szShape),
            "param-shape");
        break;
      case LineFault::kOperator:
        Add(file, number, paramsColumn, Severity::kError,
            Quoted(j.m_strKeyword) + " does not know the operator " + Quoted(j.m_strOperator), "operator");
        break;
    }
    if (const std::size_t at = UnpairedPercentInParams(j.m_strParams); at != WString::npos) {
      Add(file, number, ColumnOf(line, j.m_nParamsAt + at), Severity::kError,
          "a percent sign without its pair: the check would go on with an empty string", "percent");
    }
    if (file.m_bProductFile) return;

    if (j.m_strKeyword == u"id") {
      if (block) CloseBlock(file, *block);
      block.emplace();
      block->m_strId = j.m_strParams;
      block->m_nLine = number;
      block->m_nColumn = paramsColumn;
      if (j.m_strParams.empty()) return;
      const auto [first, added] = m_mapIds.emplace(j.m_strParams, file.m_strDisplay + ":" + std::to_string(number));
      if (!added) {
        Add(file, number, paramsColumn, Severity::kError,
            "trouble id " + Quoted(j.m_strParams) + " is already used at " + first->second, "duplicate-id");
      }
      return;
    }
    if (!block) {
      if (j.m_eFault == LineFault::kNone) {
        Add(file, number, keywordColumn, Severity::kWarning,
            "this line stands before the first id line and belongs to no trouble", "outside-trouble");
      }
      return;
    }
    if (j.m_strKeyword == u"product" && m_bProductsKnown && !j.m_strParams.empty() && j.m_strParams != u"common" &&
        m_setProducts.count(j.m_strParams) == 0) {
      Add(file, number, paramsColumn, Severity::kError,
          "product " + Quoted(j.m_strParams) + " is not a product of product.db (nor common)", "unknown-product");
    }
    if (j.m_strName == u"description" && j.m_eFault == LineFault::kNone) block->m_setLanguages.insert(j.m_strLanguage);
  }

  void CloseBlock(const LintFile& file, const Block& block) {
    if (block.m_strId.empty()) return;
    for (const WString& language : m_setLanguages) {
      if (block.m_setLanguages.count(language) == 0) {
        Add(file, block.m_nLine, block.m_nColumn, Severity::kError,
            "trouble " + Quoted(block.m_strId) + " has no description_" + ToUtf8(language), "missing-description");
      }
      const WString page = Format(u"BRVDG-%s", block.m_strId);
      if (!IsFile(Join(Join(Join(m_strGuideFolder, page), language), page + u".html"))) {
        Add(file, block.m_nLine, block.m_nColumn, Severity::kWarning,
            "trouble " + Quoted(block.m_strId) + " has no guide page Guide/" + ToUtf8(page) + "/" + ToUtf8(language) +
                "/" + ToUtf8(page) + ".html",
            "missing-guide");
      }
    }
  }

  const CKeywordHandlerMgr& m_keywords;
  const CParamMgr& m_params;
  WString m_strGuideFolder;
  std::set<WString> m_setLanguages;
  bool m_bProductsKnown = false;
  std::set<WString> m_setProducts;
  std::map<WString, std::string> m_mapIds;  // trouble id -> where it first stood
  std::vector<Finding> m_arrFindings;
};

// The files an argument names: a file as it stands; a data folder's
// product.txt and Troubles/*.txt; any other folder's *.txt.
bool CollectFiles(const std::string& arg, std::vector<LintFile>* files) {
  const WString path = TrimRightChars(ArgPath(arg), u"\\/");
  const std::string display = ToUtf8(TrimRightChars(FromUtf8(arg), u"\\/"));
  FileStatus status;
  if (GetFileStatus(path, &status) != kErrorSuccess) {
    PrintError(arg + ": no such file or folder");
    return false;
  }
  if (!status.IsDirectory()) {
    files->push_back({path, display, EqualsNoCase(PathFileName(path), kPlainProductFile)});
    return true;
  }
  if (IsFile(Join(path, kPlainProductFile))) {
    files->push_back({Join(path, kPlainProductFile), display + "/" + ToUtf8(kPlainProductFile), true});
  }
  const bool dataFolder = IsFolder(Join(path, u"Troubles"));
  const WString folder = dataFolder ? Join(path, u"Troubles") : path;
  const std::string shown = dataFolder ? display + "/Troubles" : display;
  for (const WString& name : ListNames(folder, u"*.txt", false)) {
    if (!dataFolder && EqualsNoCase(name, kPlainProductFile)) continue;
    files->push_back({Join(folder, name), shown + "/" + ToUtf8(name), false});
  }
  return true;
}

std::string FileUri(const std::string& path) {
  std::string uri = path;
  std::replace(uri.begin(), uri.end(), '\\', '/');
  if (!uri.empty() && uri.front() == '/') return "file://" + uri;
  if (uri.size() > 1 && uri[1] == ':') return "file:///" + uri;
  return uri;
}

std::string SarifDocument(const std::vector<Finding>& findings) {
  using Json = nlohmann::ordered_json;
  Json rules = Json::array();
  for (const LintRule& rule : kLintRules) {
    rules.push_back({{"id", rule.m_szId}, {"shortDescription", {{"text", rule.m_szText}}}});
  }
  Json results = Json::array();
  for (const Finding& f : findings) {
    results.push_back(
        {{"ruleId", f.m_strRule},
         {"level", f.m_eSeverity == Severity::kError ? "error" : "warning"},
         {"message", {{"text", f.m_strMessage}}},
         {"locations", Json::array({{{"physicalLocation",
                                      {{"artifactLocation", {{"uri", FileUri(f.m_strPath)}}},
                                       {"region", {{"startLine", f.m_nLine}, {"startColumn", f.m_nColumn}}}}}}})}});
  }
  const Json document{
      {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
      {"version", "2.1.0"},
      {"runs", Json::array({{{"tool", {{"driver", {{"name", "solvix-cli rules lint"}, {"rules", rules}}}}},
                             {"results", results}}})}};
  return document.dump(2) + "\n";
}

int RunLint(const LintOptions& options) {
  if (options.strFormat != "text" && options.strFormat != "sarif") {
    PrintError("--format is text or sarif");
    return kExitUsage;
  }
  if (options.strFailOn != "error" && options.strFailOn != "warning") {
    PrintError("--fail-on is error or warning");
    return kExitUsage;
  }
  std::vector<LintFile> files;
  for (const std::string& arg : options.arrPaths) {
    if (!CollectFiles(arg, &files)) return kExitUsage;
  }
  if (files.empty()) {
    PrintError("no rule text (*.txt) to lint");
    return kExitUsage;
  }
  CKeywordHandlerMgr keywords;
  if (const ErrorCode err = RegisterCheckFamilies(keywords); err != kErrorSuccess) {
    PrintError("the check handlers cannot be registered (error " + std::to_string(err) + ")");
    return kExitFailure;
  }
  const CParamMgr params;
  CLinter linter(keywords, params);
  if (const auto data = FindDataFolder(options)) {
    if (!IsFolder(*data)) {
      PrintError(ToUtf8(*data) + ": no such data folder");
      return kExitUsage;
    }
    linter.UseDataFolder(*data);
  } else {
    PrintError("no data folder (give --data DIR): products, descriptions and guide pages are not checked");
  }
  for (const LintFile& file : files) linter.Lint(file);

  const std::vector<Finding>& findings = linter.Findings();
  if (options.strFormat == "sarif") {
    WriteStdout(SarifDocument(findings));
  } else {
    std::string out;
    for (const Finding& f : findings) {
      // A message quotes the rule's own text.
      const std::string line = f.m_strPath + ":" + std::to_string(f.m_nLine) + ":" + std::to_string(f.m_nColumn) +
                               ": " + (f.m_eSeverity == Severity::kError ? "error" : "warning") + ": " +
                               f.m_strMessage + " [" + f.m_strRule + "]";
      out += ToUtf8(ShowControls(FromUtf8(line))) + "\n";
    }
    WriteStdout(out);
  }
  const bool warningsCount = options.strFailOn == "warning";
  for (const Finding& f : findings) {
    if (f.m_eSeverity == Severity::kError || warningsCount) return kExitFound;
  }
  return kExitOk;
}

}  // namespace

void AddLintCommand(CLI::App* rules, int& exitCode) {
  auto options = std::make_shared<LintOptions>();
  auto* lint = rules->add_subcommand("lint", "Check plain rule text (UTF-8 or UTF-16) without enciphering it");
  lint->add_option("FILE_OR_FOLDER", options->arrPaths,
                   "plain rule files, or folders: a data folder lints product.txt and Troubles/*.txt")
      ->required();
  lint->add_option("--data", options->strData,
                   "the data folder whose product.txt and Guide/ the rules are checked against "
                   "(default: the one the first path belongs to)");
  lint->add_option("--format", options->strFormat, "text (path:line:column: ...) or sarif (SARIF 2.1.0)");
  lint->add_option("--fail-on", options->strFailOn, "error or warning: the least finding that makes the exit code 1");
  lint->callback([options, &exitCode] { exitCode = RunLint(*options); });
}

}  // namespace solvix::cli
