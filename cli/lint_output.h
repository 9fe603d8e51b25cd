// What `rules lint` writes of its findings: lines in the compilers' form,
// "path:line:column: error|warning: message [rule]", so editors jump to
// them, or one SARIF 2.1.0 document for code-scanning tools; and the exit
// code they make.
#pragma once

#include <string>
#include <vector>

#include "cli/lint_findings.h"

namespace solvix::cli {

// One line per finding, in order; every control character of a path or a
// message (the rule's own text) shown as \xHH.
std::string LintText(const std::vector<LintFinding>& findings);

// The SARIF document: every rule of kLintRules, a result per finding with
// its file as a URI ("file:///C:/..." for a drive path, "file:///..." for an
// absolute Linux path, a relative one with forward slashes as it stands).
std::string LintSarif(const std::vector<LintFinding>& findings);

// kExitFound when a finding counts (an error always, a warning when
// `warningsCount`), else kExitOk.
int LintExitCode(const std::vector<LintFinding>& findings, bool warningsCount);

}  // namespace solvix::cli
