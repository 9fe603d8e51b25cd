// Stand-ins for the computer and for check handlers, shared by the engine tests.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "checks/common/check_base.h"
#include "engine/variable_mgr.h"
#include "platform/shell_folders.h"
#include "platform/system_helpers.h"
#include "text/text.h"

namespace solvix::testing {

// Shell folders from a table; ToLongPath maps through a second table and
// fails for paths it does not know.
class CFakeShellFolders : public IShellFolders {
 public:
  std::map<ShellFolder, WString> folders;
  std::map<WString, WString> longForms;
  WString temp = u"C:\\Temp\\";

  ErrorCode GetShellFolder(ShellFolder folder, WString* path) override {
    const auto it = folders.find(folder);
    if (it == folders.end()) return kErrorNotFound;
    *path = it->second;
    return kErrorSuccess;
  }
  ErrorCode GetTempFolder(WString* path) override {
    *path = temp;
    return kErrorSuccess;
  }
  ErrorCode ToLongPath(WStringView path, WString* longPath) override {
    const auto it = longForms.find(WString(path));
    if (it == longForms.end()) return kErrorFileNotFound;
    *longPath = it->second;
    return kErrorSuccess;
  }
};

class CRecordingCommandRunner : public ICommandRunner {
 public:
  WStringArray commands;
  WStringArray programs;
  bool Run(const ProgramLaunch& launch, bool wait) override {
    commands.emplace_back(launch.CommandLine());
    programs.emplace_back(launch.Program());
    waited = waited && wait;
    return true;
  }
  bool waited = true;
};

// A check whose outcome is its parameter: "true", "false", or "fail:<code>"
// for a check that cannot run. Counts the times its test ran, and may call a
// hook while it runs (to hold or cancel a job in the middle of a file).
class CScriptedCheck : public CKeyword_Base {
 public:
  CScriptedCheck() : CKeyword_Base(KeywordDecl{u"exist_file"}) {}
  std::atomic<int> runs{0};
  std::function<void()> onRun;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    return Decide(outcome, context, strings[0]);
  }
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    return Decide(outcome, context, strings[0]);
  }

 private:
  ErrorCode Decide(CheckOutcome* outcome, CTroubleContext*, const WString& params) {
    ++runs;
    if (onRun) onRun();
    const WString text = TrimChars(Trim(params), u"\"");
    if (StartsWith(text, u"fail:")) return static_cast<ErrorCode>(ParseUInt(WStringView(text).substr(5)));
    *outcome = text == u"true";
    return kErrorSuccess;
  }
};

// Expects each variable to hold its value, or to be unset where the value is null.
struct ExpectedVariable {
  const char16_t* name;
  const char16_t* value;
};
inline void ExpectVariables(const CVariableMgr& variables, std::initializer_list<ExpectedVariable> expected) {
  for (const ExpectedVariable& e : expected) {
    WString value;
    const bool set = variables.GetVariable(e.name, &value);
    EXPECT_EQ(set, e.value != nullptr) << ToUtf8(e.name);
    if (set && e.value) {
      EXPECT_EQ(value, e.value) << ToUtf8(e.name);
    }
  }
}

}  // namespace solvix::testing
