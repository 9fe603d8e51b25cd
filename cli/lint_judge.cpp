/*
 * Turns plain rule text into findings with path, line, column, severity and rule id. UseDataFolder
 * gathers the languages, guide folder and product names and has to run before Lint for them to
 * count. Lint decodes one file, passes its lines in order to LintLine and closes the last trouble
 * block. The open block belongs to that one call of Lint, so it cannot run on into the next file,
 * while trouble ids and findings stay in the linter and grow from file to file.
 */
#include "cli/lint_judge.h"

#include "checks/common/line_judge.h"
#include "cli/cli_common.h"
#include "cli/lint_paths.h"
#include "engine/variable_mgr.h"
#include "platform/file.h"

namespace solvix::cli {

namespace {

// The column of a code-unit offset: characters from 1, a surrogate pair
// counting once.
int ColumnOf(WStringView line, std::size_t offset) {
  // Low surrogates are not counted, so a pair moves the column by one: in "a", a pair, "b" the
  // offset of "b" is 3 and its column is 3. An offset beyond the end gives the column just behind
  // the last character.
  int column = 1;
  for (std::size_t i = 0; i < offset && i < line.size(); ++i) {
    if (line[i] < 0xDC00 || line[i] > 0xDFFF) ++column;
  }
  return column;
}

// Lines as an editor counts them: CR LF, LF and CR each end one.
std::vector<WString> EditorLines(WStringView text) {
  // The byte order mark goes first, or it would count as a character and move the columns of the
  // first line by one.
  if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
  std::vector<WString> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Stepping over the LF of a CR LF keeps the pair from ending two lines: "a\r\nb" gives "a" and
    // "b", with no empty line between them.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Only text behind the last line end makes one more line: "a\r\n" is one line, and an empty text
  // has none.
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
    // This test comes before the step to close + 1, which would wrap npos round to 0 and start the
    // search again. Going on behind the closing sign keeps that sign from opening the next
    // reference.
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
    // A quote without a partner ends the search, and the text behind it is not looked at.
    if (close == WStringView::npos) return WStringView::npos;
    const std::size_t at = UnpairedPercent(params.substr(open + 1, close - open - 1));
    // The offset found counts from behind the opening quote. In x,"ab%c" the quote is at 2 and the
    // lone sign at 2 within the string, so the result is 2 + 1 + 2 = 5.
    if (at != WStringView::npos) return open + 1 + at;
    pos = close + 1;
  }
}

std::string Quoted(WStringView text) { return "'" + ToUtf8(text) + "'"; }

}  // namespace

void CRuleLinter::UseDataFolder(const WString& folder) {
  m_strGuideFolder = JoinLintPath(folder, u"Guide");
  // A language folder under a single page is enough for that language to be expected of every
  // trouble. Lower case makes folders that differ only in case one language.
  for (const WString& page : ListLintNames(m_strGuideFolder, u"*", true)) {
    for (const WString& language : ListLintNames(JoinLintPath(m_strGuideFolder, page), u"*", true)) {
      m_setLanguages.insert(ToLower(language));
    }
  }
  std::string bytes;
  WString text;
  std::string message;
  // A product file that cannot be read or decoded leaves m_bProductsKnown false, and product lines
  // then go unquestioned. One that is read but names no product sets it, and then only "common"
  // passes.
  if (ReadWholeFile(JoinLintPath(folder, kPlainProductFile), &bytes) != kErrorSuccess ||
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

void CRuleLinter::Lint(const LintFile& file) {
  std::string bytes;
  if (const ErrorCode err = ReadWholeFile(file.m_strPath, &bytes); err != kErrorSuccess) {
    Add(file, 1, 1, LintSeverity::kError, DescribeFileError(err, file.m_strPath), "encoding");
    return;
  }
  WString text;
  std::string message;
  if (!DecodePlainText(bytes, &text, &message)) {
    Add(file, 1, 1, LintSeverity::kError, message, "encoding");
    return;
  }
  std::optional<Block> block;
  const std::vector<WString> lines = EditorLines(text);
  if (const std::size_t bare = FindBareLineBreak(text); bare != WString::npos) {
    const std::size_t lineStart = text.find_last_of(u"\r\n", bare == 0 ? WString::npos : bare - 1);
    const std::size_t start = lineStart == WString::npos ? 0 : lineStart + 1;
    const int number = static_cast<int>(EditorLines(WStringView(text).substr(0, start)).size()) + 1;
    Add(file, number, ColumnOf(WStringView(text).substr(start), bare - start), LintSeverity::kWarning,
        std::string("this line ends with a bare ") + (text[bare] == u'\n' ? "LF" : "CR") +
            ": the program's rule files end lines with CR LF, and its line reader takes an empty line between two bare "
            "line ends for none",
        "line-ends");
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LintLine(file, static_cast<int>(i + 1), lines[i], block);
  }
  // No id line follows the last block to close it, so its missing descriptions and guide pages are
  // looked for here.
  if (block) CloseBlock(file, *block);
}

void CRuleLinter::Add(const LintFile& file, int line, int column, LintSeverity severity, std::string message,
                      const char* rule) {
  m_arrFindings.push_back({file.m_strDisplay, line, column, severity, std::move(message), rule});
}

// One line can leave several findings: a fault does not stop the percent check or the handling of
// blocks, so a faulty id line still begins a new block. The column arguments are offsets into the
// line as it stands, turned into columns by ColumnOf.
void CRuleLinter::LintLine(const LintFile& file, int number, const WString& line, std::optional<Block>& block) {
  const LineJudgement j = JudgeRuleLine(m_keywords, m_params, line);
  if (j.m_eKind == RuleLineKind::kIgnored) return;
  if (j.m_eKind == RuleLineKind::kNoKeyword) {
    const std::size_t first = line.find_first_not_of(u" \t\v\f");
    Add(file, number, ColumnOf(line, first), LintSeverity::kError,
        line.find(u'=') == WString::npos ? "the line has no \"=\": neither a keyword line nor a comment"
                                         : "the line begins with \"=\": it has no keyword",
        "line-split");
    return;
  }
  const int keywordColumn = ColumnOf(line, j.m_nKeywordAt);
  const int paramsColumn = ColumnOf(line, j.m_nParamsAt);
  if (file.m_bProductFile && j.m_strKeyword == u"id") {
    Add(file, number, keywordColumn, LintSeverity::kError,
        "the product file has no trouble blocks: an id line is a bad line", "id-in-product-file");
    return;
  }
  switch (j.m_eFault) {
    case LineFault::kNone:
    case LineFault::kNoKeyword:
      break;
    case LineFault::kUnknownKeyword: {
      std::string message = "unknown keyword " + Quoted(j.m_strKeyword);
      // The keyword keeps its trailing blanks, so "product =x" has the keyword "product " and is
      // unknown; the hint names the blank that is hard to see.
      if (j.m_strKeyword != TrimRightChars(j.m_strKeyword, u" \t")) {
        message += " (a blank before \"=\" belongs to the keyword)";
      }
      Add(file, number, keywordColumn, LintSeverity::kError, message, "unknown-keyword");
      break;
    }
    // One fault with two meanings. Without a mode the suffix is missing, and the finding points
    // just before the parameters; with one it is too much, and the finding points behind the name:
    // a name of 11 characters at the start of the line gives column 12.
    case LineFault::kSuffix:
      if (j.m_nMode == kModePlain) {
        Add(file, number, paramsColumn - 1, LintSeverity::kError,
            Quoted(j.m_strName) + " is a check: it needs \"_and\" or \"_or\"", "suffix");
      } else {
        Add(file, number, ColumnOf(line, j.m_nKeywordAt + j.m_strName.size()), LintSeverity::kError,
            Quoted(j.m_strName) + " takes no \"_and\" or \"_or\"", "suffix");
      }
      break;
    case LineFault::kMissingParams:
      Add(file, number, paramsColumn, LintSeverity::kError, Quoted(j.m_strKeyword) + " needs parameters",
          "missing-params");
      break;
    case LineFault::kShape:
      Add(file, number, paramsColumn, LintSeverity::kError,
          "the parameters of " + Quoted(j.m_strKeyword) + " do not fit its shape " + std::string(j.m_pDecl->m_szShape),
          "param-shape");
      break;
    case LineFault::kOperator:
      Add(file, number, paramsColumn, LintSeverity::kError,
          Quoted(j.m_strKeyword) + " does not know the operator " + Quoted(j.m_strOperator), "operator");
      break;
  }
  if (const std::size_t at = UnpairedPercentInParams(j.m_strParams); at != WString::npos) {
    Add(file, number, ColumnOf(line, j.m_nParamsAt + at), LintSeverity::kError,
        "a percent sign without its pair: the check would go on with an empty string", "percent");
  }
  if (file.m_bProductFile) return;

  if (j.m_strKeyword == u"id") {
    // The block before is judged here, because emplace destroys it and the languages it has
    // gathered.
    if (block) CloseBlock(file, *block);
    block.emplace();
    block->m_strId = j.m_strParams;
    block->m_nLine = number;
    block->m_nColumn = paramsColumn;
    // An id line without an id still opens a block, so the lines below it are not reported as
    // standing outside. The empty id stays out of the map, and CloseBlock passes over it.
    if (j.m_strParams.empty()) return;
    // emplace leaves an existing entry as it is, so a third use of an id is also reported against
    // the first place.
    const auto [first, added] = m_mapIds.emplace(j.m_strParams, file.m_strDisplay + ":" + std::to_string(number));
    if (!added) {
      Add(file, number, paramsColumn, LintSeverity::kError,
          "trouble id " + Quoted(j.m_strParams) + " is already used at " + first->second, "duplicate-id");
    }
    return;
  }
  if (!block) {
    // A faulty line has its finding already; only a faultless one is told that it belongs to no
    // trouble.
    if (j.m_eFault == LineFault::kNone) {
      Add(file, number, keywordColumn, LintSeverity::kWarning,
          "this line stands before the first id line and belongs to no trouble", "outside-trouble");
    }
    return;
  }
  if (j.m_strKeyword == u"product" && m_bProductsKnown && !j.m_strParams.empty() && j.m_strParams != u"common" &&
      m_setProducts.count(j.m_strParams) == 0) {
    Add(file, number, paramsColumn, LintSeverity::kError,
        "product " + Quoted(j.m_strParams) + " is not a product of product.db (nor common)", "unknown-product");
  }
  // A faulty description line does not count, so its language is also reported as missing when the
  // block closes.
  if (j.m_strName == u"description" && j.m_eFault == LineFault::kNone) block->m_setLanguages.insert(j.m_strLanguage);
}

// These findings point back to the id line, though they are added after those of the block's own
// lines. Without a data folder the set of languages is empty and the loop finds nothing to ask.
void CRuleLinter::CloseBlock(const LintFile& file, const Block& block) {
  if (block.m_strId.empty()) return;
  for (const WString& language : m_setLanguages) {
    if (block.m_setLanguages.count(language) == 0) {
      Add(file, block.m_nLine, block.m_nColumn, LintSeverity::kError,
          "trouble " + Quoted(block.m_strId) + " has no description_" + ToUtf8(language), "missing-description");
    }
    // For the id 12 and the language en the page looked for is BRVDG-12\en\BRVDG-12.html below the
    // guide folder.
    const WString page = Format(u"BRVDG-%s", block.m_strId);
    if (!IsLintFile(JoinLintPath(JoinLintPath(JoinLintPath(m_strGuideFolder, page), language), page + u".html"))) {
      Add(file, block.m_nLine, block.m_nColumn, LintSeverity::kWarning,
          "trouble " + Quoted(block.m_strId) + " has no guide page Guide/" + ToUtf8(page) + "/" + ToUtf8(language) +
              "/" + ToUtf8(page) + ".html",
          "missing-guide");
    }
  }
}

}  // namespace solvix::cli
