// What a run hands to every keyword handler: the kind of run, the managers,
// the platform interfaces, the trace log and the run's folders.
//
// The program builds one set of managers (see engine_services.h) and one
// environment; the scan job sets the run kind and the scan folder at the
// start of each run. The trouble context carries a pointer to it, so a handler
// reaches everything through the context it is given and keeps no state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/errors.h"
#include "streams/rule_bundle.h"
#include "streams/rule_key_setting.h"
#include "streams/secure_stream.h"
#include "text/text.h"

namespace solvix {

namespace TraceHelper {
class CTraceLog;
}

class CParamMgr;
class CVariableMgr;
class CProductMgr;
class IReportViews;
class IReportSource;
struct CCheckPlatform;
class ILiveSnapshot;
class IShellFolders;
class ICommandRunner;
class CPreparedRules;

// The four kinds of run, with the numbers the rule engine has always used.
enum class RunKind : std::int32_t { kLive = 0, kReport = 1, kFind = 2, kVerify = 3 };

// Combination modes of a keyword line, from its suffix.
inline constexpr std::int32_t kModePlain = 0;
inline constexpr std::int32_t kModeAnd = 1;  // "_and"
inline constexpr std::int32_t kModeOr = 2;   // "_or"

struct CCheckEnv {
  RunKind m_nRunKind = RunKind::kLive;

  CParamMgr* m_pParamMgr = nullptr;
  CVariableMgr* m_pVariableMgr = nullptr;
  CProductMgr* m_pProductMgr = nullptr;
  TraceHelper::CTraceLog* m_pTrace = nullptr;  // null writes nothing

  // The report that report scans read: what the report forms of the checks
  // ask, and the job's view of the reader (both null until a reader is
  // attached).
  const IReportViews* m_pReport = nullptr;
  IReportSource* m_pReportSource = nullptr;

  // The computer as the checks and the engine reach it (engine/
  // check_platform.h), and the state of it that a live scan takes afresh
  // before the rules run: the job refreshes these at the steps of a live
  // scan. Null when the program has none of that kind.
  CCheckPlatform* m_pPlatform = nullptr;
  ILiveSnapshot* m_pEventLogs = nullptr;
  ILiveSnapshot* m_pProcesses = nullptr;

  // The computer's folders and its starter of programs; null without a
  // computer, or where the computer has none.
  IShellFolders* ShellFolders() const;
  ICommandRunner* CommandRunner() const;

  // The folder that holds product.db, Troubles\ and Solvara.ini as the run
  // may read it: checked against its signed manifest, or taken as it stands
  // where the front end was told so. Every rule file is read through it. A
  // bundle left as made reads nothing. And the key the rule files are
  // enciphered with.
  CRuleBundle m_ruleBundle;
  RuleFileKey m_ruleFileKey;
  // The bundle's settings file, read once when the run was set up; every
  // reader of it takes this (never the file again).
  CRunSettings m_settings;
  // The rule files read, deciphered and split once for many runs (a
  // triage's workers share them); null: each walk reads its file.
  std::shared_ptr<const CPreparedRules> m_pPreparedRules;

  // The scan's temporary folder, formed at the start of a live scan.
  WString m_strScanTempFolder;

  // A verify run carries out every check line against this computer only to
  // prove the line well formed. A check that repairs something does all its
  // work up to the change and then leaves the system as it was.
  bool MayChangeSystem() const { return m_nRunKind != RunKind::kVerify; }
};

// Something a live scan refreshes from the computer before the rules run
// (the event-log cache, the process snapshot).
class ILiveSnapshot {
 public:
  virtual ~ILiveSnapshot() = default;
  virtual ErrorCode Refresh() = 0;
};

// What a report scan needs of the report reader beyond the checks' queries.
class IReportSource {
 public:
  virtual ~IReportSource() = default;
  // `cancelled` is asked now and then while the report is read; once it
  // says true the reading stops with 1223. Never throws.
  virtual ErrorCode OpenReport(WStringView path, const std::function<bool()>& cancelled) = 0;
  virtual WString GetWindowsFolder() = 0;
  virtual WString GetSystemFolder() = 0;
  virtual WString GetProgramFilesFolder() = 0;
  virtual WString GetCommonFilesFolder() = 0;
  virtual WString GetAppDataFolder() = 0;
  virtual WString GetReportFolder() = 0;
  virtual void ClearPathAliases() = 0;
  virtual void AddPathAlias(WStringView reportedPath, WStringView localPath) = 0;
  // How the report opened last ended early ("the report is truncated: ...");
  // empty when it ended as a collector ends one.
  virtual WString DescribeTruncation() { return {}; }
  // The settings file whose report labels the last OpenReport could not
  // read (its error is the one OpenReport gave); empty when it read them.
  virtual WString UnreadSettings() { return {}; }
};

}  // namespace solvix
