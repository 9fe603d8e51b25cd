// The keyword registry: one handler per keyword, and the way a rule line is
// carried out (suffix split, lookup, suffix check, live or report entry).
//
// The registry keeps no vocabulary of its own: a keyword is what its row
// (KeywordDecl) says, declared by its check family beside the handler. The
// block keywords id, product and description are the engine's own rows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/check_env.h"
#include "engine/trouble_context.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// A keyword's handler. Both entries return 0 when the check ran, whatever its
// outcome (which goes into the context's AND or OR flag), else the code of
// what kept it from running.
class IKeywordHandler {
 public:
  virtual ~IKeywordHandler() = default;
  // The check against this computer (live scans and verify runs).
  virtual ErrorCode CheckSystem(CTroubleContext* context, const WString& params, std::int32_t mode) = 0;
  // The same check answered from the loaded report; 50 when there is no
  // report form.
  virtual ErrorCode CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) = 0;
};

// Which entries of a keyword carry out a check of their own; the other one
// answers 50.
enum class CheckForms : std::uint8_t {
  kLive,    // the computer only
  kReport,  // a report only
  kBoth,    // a live form and a report form of its own
  kSame,    // the report entry runs the live check as it stands
};

struct KeywordDecl;
using KeywordFactory = std::unique_ptr<IKeywordHandler> (*)(const KeywordDecl& decl);

using OperatorTest = bool (*)(WStringView op);

// Where a check tests its comparison operator: before its test (the usual),
// or only where its test reaches it (after a lookup that may fail first), in
// the report form alone or in both forms.
enum class OperatorCheck : std::uint8_t {
  kFirst,
  kLateInReport,
  kLate,
};

// How a family declares one keyword, next to its handler: the one place that
// says what the keyword is. The handler base splits and judges a parameter
// text by this row, and so do the rule tools.
struct KeywordDecl {
  WStringView m_strName;
  bool m_bCondition = true;  // written with "_and"/"_or"
  CheckForms m_eForms = CheckForms::kBoth;
  bool m_bParamsRequired = true;  // an empty parameter text is a bad line (11)
  // The parameter shape, as rule authors read it. A head in capitals names
  // the parser ("SZ_SZ", "SZ_COMPARE_NORMAL: ..."; "MULTI_SZ+" wants one
  // string at least), and so does a list of elements ("SZ, SZ, bare word",
  // every one wanted); any other text (a keyword that splits its own list,
  // takes its text whole or reads none) hands the text over whole.
  const char* m_szShape = "";
  KeywordFactory m_pfnCreate = nullptr;
  // The comparison operators the check accepts, where its shape has one;
  // null for the usual ones of the shape (numeric before a value; "==",
  // "!=" and "find" before a string, each written exactly so).
  OperatorTest m_pfnOperator = nullptr;
  // The report form's operators where they differ from the live form's.
  OperatorTest m_pfnReportOperator = nullptr;
  OperatorCheck m_eOperatorCheck = OperatorCheck::kFirst;
  // The live form passes a text that does not fit the shape: it returns 0
  // and decides nothing (the report form refuses it).
  bool m_bLivePassesBadShape = false;
  // The live form wants this many strings at least: fewer is a bad line
  // there (11), while the report form takes them.
  std::uint8_t m_nLiveMinStrings = 0;
  // The strings whose rule variables each form expands before its test, a
  // bit per position (ExpandedStrings). A string whose expansion waits on
  // what the test finds first (a key that opens, a kind that reads) is
  // expanded by the test itself, where it reaches it: "%any_name%" draws a
  // name only for a line that gets so far.
  std::uint8_t m_nLiveExpand = 0;
  std::uint8_t m_nReportExpand = 0;
};

// Positions for KeywordDecl::m_nLiveExpand and m_nReportExpand.
namespace ExpandedStrings {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kFirst = 1;
inline constexpr std::uint8_t kFirstTwo = 3;
inline constexpr std::uint8_t kFirstAndThird = 5;
}  // namespace ExpandedStrings

// A row whose forms expand the given strings before their tests.
constexpr KeywordDecl Expanding(KeywordDecl row, std::uint8_t live, std::uint8_t report = 0) {
  row.m_nLiveExpand = live;
  row.m_nReportExpand = report;
  return row;
}

// The combination mode a keyword text's suffix gives: 1 for "_and", 2 for
// "_or" (exact case, and only after at least one character), else 0. The
// suffix is cut from `*name` when one is given.
std::int32_t CombinationMode(WStringView keyword, WStringView* name = nullptr);

class CKeywordHandlerMgr {
 public:
  // Registers the block keywords id, product and description.
  CKeywordHandlerMgr();
  virtual ~CKeywordHandlerMgr();
  CKeywordHandlerMgr(const CKeywordHandlerMgr&) = delete;
  CKeywordHandlerMgr& operator=(const CKeywordHandlerMgr&) = delete;

  // Adds the handler of a declared keyword: `handler`, or when that is null
  // the one the declaration's factory makes. 87 for a name no keyword text
  // reaches (empty, ending in a suffix, or a description name other than
  // "description") or no handler at all; 183 when the keyword already has a
  // handler. A program whose registration fails must not scan: its rules
  // would meet unknown keywords.
  [[nodiscard]] ErrorCode Register(const KeywordDecl& decl, std::unique_ptr<IKeywordHandler> handler = nullptr);
  // Every declaration of a family, in order; the first failure is returned,
  // with the name of the row that failed in *refused when one is given.
  [[nodiscard]] ErrorCode RegisterAll(std::span<const KeywordDecl> family, WString* refused = nullptr);
  bool IsRegistered(WStringView keyword) const;
  // How a keyword text names its handler: the name without its suffix, and
  // the combination mode; a description keyword gives its language code
  // (lower-cased) in *language.
  static WString ResolveKeyword(WStringView keyword, std::int32_t* mode, WString* language);
  // Whether a keyword declared so may carry the suffix of `mode`: checks
  // need "_and" or "_or", the block keywords take none. A mismatch is 11.
  static bool SuffixFits(const KeywordDecl& decl, std::int32_t mode) {
    return decl.m_bCondition != (mode == kModePlain);
  }
  // The declaration a keyword was registered with; null when it has none.
  const KeywordDecl* Declaration(WStringView keyword) const;
  // Every registered declaration, by name.
  std::vector<const KeywordDecl*> Declarations() const;

  // Carries out one line of a trouble file.
  ErrorCode RunKeyword(RunKind kind, CTroubleContext* context, const WString& keyword, const WString& params) const;
  // Carries out one line of the product file: as RunKeyword, but the
  // context's language is cleared for every keyword that is not a
  // description, and an unknown keyword is written to the trace.
  ErrorCode RunProductKeyword(RunKind kind, CTroubleContext* context, const WString& keyword,
                              const WString& params) const;

 private:
  struct Entry {
    std::unique_ptr<IKeywordHandler> m_pHandler;
    KeywordDecl m_decl;
  };

  ErrorCode Run(RunKind kind, CTroubleContext* context, const WString& keyword, const WString& params,
                bool productFile) const;

  std::map<WString, Entry, std::less<>> m_mapHandlers;
};

}  // namespace solvix
