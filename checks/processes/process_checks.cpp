// Every process and module keyword: programs that run, modules loaded into
// them, programs run from below a folder, and whether a program can run at a
// given place (the check marker).
//
// The live forms read the snapshot that the scan job takes at the start of
// every live scan (the platform's process snapshot); the report forms ask the
// same questions of the report's process and module tables.
#include "checks/processes/process_checks.h"

#include "checks/common/check_base.h"
#include "checks/common/probe_folders.h"
#include "checks/processes/process_mgr.h"
#include "engine/param_mgr.h"
#include "platform/system_helpers.h"

namespace solvix {

namespace {

constexpr ErrorCode kErrorCannotMake = 82;  // ERROR_CANNOT_MAKE

// The checks over the snapshot. A run without a snapshot cannot answer (1168);
// the computer always hands one to the run (its line's strings are expanded
// before that answer only in a test that leaves the snapshot out).
class CSnapshotCheck : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) final {
    const CProcessMgr* snapshot = Platform(context).m_pProcesses;
    if (!snapshot) return kErrorNotFound;
    return Ask(CSnapshotView(*snapshot), context, strings, outcome);
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) final {
    const IReportProcessView* report = Report(context);
    if (!report) return kErrorNotSupported;
    return Ask(CReportView(*report), context, strings, outcome);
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

  virtual ErrorCode Ask(const IProcessView& view, CTroubleContext* context, const WStringArray& strings,
                        CheckOutcome* outcome) = 0;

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
    explicit CReportView(const IReportProcessView& report) : m_report(report) {}
    bool IsProcessRunning(const WString& path) const override { return m_report.ExistsProcess(path); }
    bool IsModuleLoaded(const WString& process, const WString& module) const override {
      return m_report.ExistsModuleInProcess(process, module);
    }
    bool IsRunUnderPath(const WString& folder) const override { return m_report.ExistsRunUnderPath(folder); }

   private:
    const IReportProcessView& m_report;
  };
};

// exist_process / not_exist_process ask for a running image,
// exist_inject / not_exist_inject for a module loaded in any process.
class CSnapshotPresence final : public CSnapshotCheck {
 public:
  enum class Question { kProcess, kModule };
  CSnapshotPresence(const KeywordDecl& decl, Question question, bool want)
      : CSnapshotCheck(decl), m_eQuestion(question), m_bWant(want) {}

 protected:
  ErrorCode Ask(const IProcessView& view, CTroubleContext* context, const WStringArray& strings,
                CheckOutcome* outcome) override {
    const WString& path = strings[0];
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
  ErrorCode Ask(const IProcessView& view, CTroubleContext* context, const WStringArray& strings,
                CheckOutcome* outcome) override {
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
                CheckOutcome* outcome) override {
    const WString& folder = strings[0];
    if (folder.empty()) return kErrorBadFormat;
    *outcome = view.IsRunUnderPath(TrimRightChars(folder, u"\\"));
    return kErrorSuccess;
  }
};

// Copies the check marker to the path, runs it there and removes it with the
// folders it made. The copy and the folders get the default security of the
// folder they are made in, so no one who may not write there can swap the
// copy before it starts.
class CKeyword_can_not_execute final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    CProbeFolders folders;
    WString path;
    bool folderMade = false;
    const ErrorCode err = folders.Make(context, strings[0], &path, &folderMade);
    if (err != kErrorSuccess) return err;
    if (!folderMade) return kErrorCannotMake;
    *outcome = Platform(context).m_pCheckMarker->Run(path) != kErrorSuccess;
    return kErrorSuccess;
  }
};

using Question = CSnapshotPresence::Question;

constexpr KeywordDecl kProcessKeywords[] = {
    Expanding({u"exist_process", true, CheckForms::kBoth, true, "SZ",
               &Make<CSnapshotPresence, Question::kProcess, true>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    {u"exist_process_and_module", true, CheckForms::kBoth, true, "process=PATH,module=PATH",
     &Make<CKeyword_exist_process_and_module>},
    Expanding({u"not_exist_process", true, CheckForms::kBoth, true, "SZ",
               &Make<CSnapshotPresence, Question::kProcess, false>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    Expanding({u"exist_inject", true, CheckForms::kBoth, true, "SZ", &Make<CSnapshotPresence, Question::kModule, true>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    Expanding({u"not_exist_inject", true, CheckForms::kBoth, true, "SZ",
               &Make<CSnapshotPresence, Question::kModule, false>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
    Expanding({u"can_not_execute", true, CheckForms::kLive, true, "SZ", &Make<CKeyword_can_not_execute>},
              ExpandedStrings::kFirst),
    Expanding({u"exist_run_under_path", true, CheckForms::kBoth, true, "SZ", &Make<CKeyword_exist_run_under_path>},
              ExpandedStrings::kFirst, ExpandedStrings::kFirst),
};

}  // namespace

std::span<const KeywordDecl> ProcessKeywords() { return kProcessKeywords; }

}  // namespace solvix
