// The keyword registry: one handler per keyword, and the way a rule line is
// carried out (suffix split, lookup, suffix check, live or report entry).
//
// The registry knows the rules' vocabulary (every keyword name with its
// condition flag); what handles a keyword is declared by its check family
// beside the handler (KeywordDecl) and checked against the vocabulary when it
// is registered.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>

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

// How a family declares one keyword, next to its handler.
struct KeywordDecl {
  WStringView m_strName;
  bool m_bCondition = true;  // written with "_and"/"_or"
  CheckForms m_eForms = CheckForms::kBoth;
  bool m_bParamsRequired = true;  // an empty parameter text is a bad line (11)
  const char* m_szShape = "";     // the parameter shape, as rule authors read it
  KeywordFactory m_pfnCreate = nullptr;
  // The comparison operators the check accepts, where its shape has one;
  // null for the usual ones of the shape (numeric before a value; "==",
  // "!=" and "find" before a string).
  bool (*m_pfnOperator)(WStringView op) = nullptr;
};

// The rules' vocabulary: every keyword a rule file may use and whether it is
// written with a combination suffix.
struct KeywordName {
  WStringView m_strName;
  bool m_bCondition;
};
inline constexpr std::size_t kKeywordCount = 71;
const std::array<KeywordName, kKeywordCount>& KeywordVocabulary();
// The vocabulary entry of a name; null for a name the rules do not know.
const KeywordName* FindKeyword(WStringView name);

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
  // the one the declaration's factory makes. 87 for a name outside the
  // vocabulary, a condition flag that differs from it, or no handler at all;
  // 183 when the keyword already has a handler. A program whose registration
  // fails must not scan: its rules would meet unknown keywords.
  [[nodiscard]] ErrorCode Register(const KeywordDecl& decl, std::unique_ptr<IKeywordHandler> handler = nullptr);
  // Every declaration of a family, in order; the first failure is returned.
  [[nodiscard]] ErrorCode RegisterAll(std::span<const KeywordDecl> family);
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
