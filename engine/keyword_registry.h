// The keyword registry: one handler per keyword, and the way a rule line is
// carried out (suffix split, lookup, suffix check, live or report entry).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>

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

// What CheckReport of a keyword does.
enum class ReportForm {
  kOwn,         // a report form of its own
  kNone,        // answers 50
  kSame,        // runs the live entry
  kReportOnly,  // template handler whose live entry answers 50
  kLiveOnly,    // template handler whose report entry answers 50
};

// One row of the keyword table: every keyword the rule files may use, the
// class that handles it and the source file it lives in.
struct KeywordInfo {
  WStringView m_strName;
  const char* m_szHandlerClass;
  bool m_bCondition;  // written with "_and"/"_or"; the block keywords are not
  ReportForm m_eReport;
  const char* m_szShape;  // parameter shape, "list", "whole" or "not read"
  const char* m_szSource;
};

inline constexpr std::size_t kKeywordCount = 71;
const std::array<KeywordInfo, kKeywordCount>& KeywordTable();
// The table row of a keyword; null for a name that is not in the table.
const KeywordInfo* FindKeywordInfo(WStringView name);

class CKeywordHandlerMgr {
 public:
  // Registers the block keywords id, product and description.
  CKeywordHandlerMgr();
  virtual ~CKeywordHandlerMgr();
  CKeywordHandlerMgr(const CKeywordHandlerMgr&) = delete;
  CKeywordHandlerMgr& operator=(const CKeywordHandlerMgr&) = delete;

  // Adds the handler of a keyword of the table; its condition flag comes from
  // the table. 87 for a name outside the table, 183 when the keyword already
  // has a handler.
  ErrorCode Register(WStringView keyword, std::unique_ptr<IKeywordHandler> handler);
  bool IsRegistered(WStringView keyword) const;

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
    bool m_bCondition = false;
  };

  ErrorCode Run(RunKind kind, CTroubleContext* context, const WString& keyword, const WString& params,
                bool productFile) const;

  std::map<WString, Entry, std::less<>> m_mapHandlers;
};

}  // namespace solvix
