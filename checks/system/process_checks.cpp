// Every process and module keyword: programs that run, modules loaded into
// them, programs run from below a folder, and whether a program can run at a
// given place (the check marker).
//
// The checks read the snapshot that the live scan takes at its start (the
// run environment's process snapshot). A program whose environment was built
// without one gets the platform's own: it is plugged into the environment at
// the first process check, taken there once, and from then on the scan job
// takes it afresh at the start of every live scan.
#include "checks/system/check_helpers.h"
#include "checks/system/process_mgr.h"
#include "engine/param_mgr.h"
#include "platform/system_helpers.h"

namespace solvix {

namespace {

constexpr ErrorCode kErrorCannotMake = 82;  // ERROR_CANNOT_MAKE

CProcessMgr* Snapshot(CTroubleContext* context, const CSystemCheckPlatform& platform) {
  CCheckEnv* env = context->m_pEnv;
  if (env && env->m_pProcesses) return dynamic_cast<CProcessMgr*>(env->m_pProcesses);
  if (!env || !platform.m_pProcesses) return nullptr;
  platform.m_pProcesses->Attach(env);
  env->m_pProcesses = platform.m_pProcesses;
  platform.m_pProcesses->Refresh();
  return platform.m_pProcesses;
}

// The checks over the snapshot. A run without a snapshot cannot answer (1168).
class CSnapshotCheck : public CDirectCheck {
 public:
  using CDirectCheck::CDirectCheck;

 protected:
  ErrorCode Test(CTroubleContext* context, const WString& params, std::optional<bool>* outcome) final {
    WStringArray strings;
    const ErrorCode err = ParseParams(context, Shape(), params, &strings);
    if (err != kErrorSuccess) return err;
    CProcessMgr* snapshot = Snapshot(context, Platform());
    if (!snapshot) return kErrorNotFound;
    return Ask(CSnapshotView(*snapshot), context, strings, outcome);
  }

  // The report form asks the same questions of the report's process and
  // module tables.
  bool HasReportForm() const final { return true; }
  ErrorCode ReportTest(CTroubleContext* context, const CQrnRptInfo& report, const WString& params,
                       std::optional<bool>* outcome) final {
    WStringArray strings;
    const ErrorCode err = ParseParams(context, Shape(), params, &strings);
    if (err != kErrorSuccess) return err;
    return Ask(CReportView(report), context, strings, outcome);
  }

  // What the checks ask, of the live snapshot or of a report.
  class IProcessView {
   public:
    virtual ~IProcessView() = default;
    virtual bool IsProcessRunning(const WString& path) const = 0;
    // process "*": loaded in any process.
    virtual bool IsModuleLoaded(const WString& process, const WString& module) const = 0;
    virtual bool IsRunUnderPath(const WString& folder) const = 0;
  };

  virtual std::int32_t Shape() const { return kShapeSz; }
  virtual ErrorCode Ask(const IProcessView& view, CTroubleContext* context, const WStringArray& strings,
                        std::optional<bool>* outcome) = 0;

 private:
  class CSnapshotView final : public IProcessView {
   public:
    explicit CSnapshotView(const CProcessMgr& snapshot) : m_snapshot(snapshot) {}
    bool IsProcessRunning(const WString& path) const override { return m_snapshot.IsProcessRunning(path); }
    bool IsModuleLoaded(const WString& process, const WString& module) const override {
      return m_snapshot.IsModuleLoaded(process, module);
    }
    bool IsRunUnderPath(const WString& folder) const override { return m_snapshot.IsRunUnderPath(folder); }

   private:
    const CProcessMgr& m_snapshot;
  };

  class CReportView final : public IProcessView {
   public:
    explicit CReportView(const CQrnRptInfo& report) : m_report(report) {}
    bool IsProcessRunning(const WString& path) const override { return m_report.ExistsProcess(path); }
    bool IsModuleLoaded(const WString& process, const WString& module) const override {
      return m_report.ExistsModuleInProcess(process, module);
    }
    bool IsRunUnderPath(const WString& folder) const override { return m_report.ExistsRunUnderPath(folder); }

   private:
    const CQrnRptInfo& m_report;
  };
};

// exist_process / not_exist_process ask for a running image,
// exist_inject / not_exist_inject for a module loaded in any process.
class CSnapshotPresence final : public CSnapshotCheck {
 public:
  enum class Question { kProcess, kModule };
  CSnapshotPresence(SystemPlatformPtr p, Question question, bool want)
      : CSnapshotCheck(std::move(p)), m_eQuestion(question), m_bWant(want) {}

 protected:
  ErrorCode Ask(const IProcessView& view, CTroubleContext* context, const WStringArray& strings,
                std::optional<bool>* outcome) override {
    const WString path = ExpandParam(context, strings[0]);
    const bool found = m_eQuestion == Question::kProcess ? view.IsProcessRunning(path) : view.IsModuleLoaded(u"*", path);
    *outcome = found == m_bWant;
    return kErrorSuccess;
  }

 private:
  Question m_eQuestion;
  bool m_bWant;
};

// process=<path>,module=<path>; either value may stand in double quotes. A
// piece without "=" or with another name is a bad line.
class CKeyword_exist_process_and_module final : public CSnapshotCheck {
 public:
  using CSnapshotCheck::CSnapshotCheck;

 protected:
  std::int32_t Shape() const override { return kShapeNormal; }
  ErrorCode Ask(const IProcessView& view, CTroubleContext* context, const WStringArray& strings,
                std::optional<bool>* outcome) override {
    WStringArray pieces;
    SplitText(strings[0], u',', &pieces);
    WString process;
    WString module;
    for (const WString& piece : pieces) {
      const std::size_t equals = piece.find(u'=');
      if (equals == WString::npos) return kErrorBadFormat;
      const WStringView name = WStringView(piece).substr(0, equals);
      WString value = TrimChars(ExpandParam(context, WStringView(piece).substr(equals + 1)), u"\"");
      if (name == u"process") {
        process = std::move(value);
      } else if (name == u"module") {
        module = std::move(value);
      } else {
        return kErrorBadFormat;
      }
    }
    // A name that is not given leaves its value empty, and nothing is loaded
    // by or as an empty path.
    *outcome = !process.empty() && !module.empty() && view.IsModuleLoaded(process, module);
    return kErrorSuccess;
  }
};

class CKeyword_exist_run_under_path final : public CSnapshotCheck {
 public:
  using CSnapshotCheck::CSnapshotCheck;

 protected:
  ErrorCode Ask(const IProcessView& view, CTroubleContext* context, const WStringArray& strings,
                std::optional<bool>* outcome) override {
    const WString folder = ExpandParam(context, strings[0]);
    if (folder.empty()) return kErrorBadFormat;
    *outcome = view.IsRunUnderPath(TrimRightChars(folder, u"\\"));
    return kErrorSuccess;
  }
};

// Copies the check marker to the path, runs it there and removes it with the
// folders it made. The copy and the folders get the default security of the
// folder they are made in, so no one who may not write there can swap the
// copy before it starts.
class CKeyword_can_not_execute final : public CDirectCheck {
 public:
  using CDirectCheck::CDirectCheck;

 protected:
  ErrorCode Test(CTroubleContext* context, const WString& params, std::optional<bool>* outcome) override {
    WString path;
    ErrorCode err = ParseExpandedString(context, params, &path);
    if (err != kErrorSuccess) return err;
    WString folder;
    err = ProbeFolder(path, &folder);
    if (err != kErrorSuccess) return err;
    WStringArray made;
    if (!MakeProbeFolder(folder, &made)) {
      RemoveMadeFolders(made);
      return kErrorCannotMake;
    }
    *outcome = Platform().m_pCheckMarker->Run(path) != kErrorSuccess;
    RemoveMadeFolders(made);
    return kErrorSuccess;
  }
};

}  // namespace

void RegisterProcessChecks(CKeywordHandlerMgr& registry, const SystemPlatformPtr& platform) {
  using Question = CSnapshotPresence::Question;
  registry.Register(u"exist_process", std::make_unique<CSnapshotPresence>(platform, Question::kProcess, true));
  registry.Register(u"not_exist_process", std::make_unique<CSnapshotPresence>(platform, Question::kProcess, false));
  registry.Register(u"exist_inject", std::make_unique<CSnapshotPresence>(platform, Question::kModule, true));
  registry.Register(u"not_exist_inject", std::make_unique<CSnapshotPresence>(platform, Question::kModule, false));
  registry.Register(u"exist_process_and_module", std::make_unique<CKeyword_exist_process_and_module>(platform));
  registry.Register(u"exist_run_under_path", std::make_unique<CKeyword_exist_run_under_path>(platform));
  registry.Register(u"can_not_execute", std::make_unique<CKeyword_can_not_execute>(platform));
}

}  // namespace solvix
