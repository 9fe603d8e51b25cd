/*
 * Writes the findings for people or for tools and turns them into an exit code. LintText and
 * LintSarif read the same list in its order and share LevelOf, so both name a severity alike;
 * nothing here sorts or drops a finding.
 */
#include "cli/lint_output.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/cli_common.h"
#include "cli/commands.h"

namespace solvix::cli {

namespace {

const char* LevelOf(LintSeverity severity) { return severity == LintSeverity::kError ? "error" : "warning"; }

std::string FileUri(const std::string& path) {
  std::string uri = path;
  std::replace(uri.begin(), uri.end(), '\\', '/');
  if (!uri.empty() && uri.front() == '/') return "file://" + uri;
  if (uri.size() > 1 && uri[1] == ':') return "file:///" + uri;
  return uri;
}

}  // namespace

std::string LintText(const std::vector<LintFinding>& findings) {
  std::string out;
  for (const LintFinding& f : findings) {
    // A message quotes the rule's own text.
    const std::string line = f.m_strPath + ":" + std::to_string(f.m_nLine) + ":" + std::to_string(f.m_nColumn) + ": " +
                             LevelOf(f.m_eSeverity) + ": " + f.m_strMessage + " [" + f.m_strRule + "]";
    // Controls are replaced before the line feed is added, so a line break inside a message cannot
    // split a finding in two.
    out += ToUtf8(ShowControls(FromUtf8(line))) + "\n";
  }
  return out;
}

std::string LintSarif(const std::vector<LintFinding>& findings) {
  using Json = nlohmann::ordered_json;
  Json rules = Json::array();
  for (const LintRule& rule : kLintRules) {
    rules.push_back({{"id", rule.m_szId}, {"shortDescription", {{"text", rule.m_szText}}}});
  }
  Json results = Json::array();
  for (const LintFinding& f : findings) {
    // Json::array is spelled out because nested braces alone could be read as an object.
    results.push_back(
        {{"ruleId", f.m_strRule},
         {"level", LevelOf(f.m_eSeverity)},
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

int LintExitCode(const std::vector<LintFinding>& findings, bool warningsCount) {
  for (const LintFinding& f : findings) {
    // The first finding that counts decides; an empty list gives kExitOk.
    if (f.m_eSeverity == LintSeverity::kError || warningsCount) return kExitFound;
  }
  return kExitOk;
}

}  // namespace solvix::cli
