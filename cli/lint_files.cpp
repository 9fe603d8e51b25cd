/*
 * Turns path arguments into the list of files to lint and finds the data folder to check them
 * against. Both public functions trim trailing separators first, since the helpers cut at the last
 * separator and would take an empty name from Troubles/.
 */
#include "cli/lint_files.h"

#include "cli/cli_common.h"
#include "cli/lint_paths.h"
#include "platform/folder.h"

namespace solvix::cli {

namespace {

// A bare name gives the current folder.
WString ParentOf(const WString& path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  return cut == WString::npos ? WString(u".") : path.substr(0, cut);
}

// The last name of a path given either separator: a rule author on Linux
// writes "/", and Windows takes both.
WStringView NameOf(const WString& path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  return cut == WString::npos ? WStringView(path) : WStringView(path).substr(cut + 1);
}

}  // namespace

ErrorCode FindLintFiles(const std::string& arg, std::vector<LintFile>* files) {
  const WString path = TrimRightChars(ArgPath(arg), u"\\/");
  const std::string display = ToUtf8(TrimRightChars(FromUtf8(arg), u"\\/"));
  FileStatus status;
  if (const ErrorCode err = GetFileStatus(path, &status); err != kErrorSuccess) return err;
  if (!status.IsDirectory()) {
    files->push_back({path, display, EqualsNoCase(NameOf(path), kPlainProductFile)});
    return kErrorSuccess;
  }
  if (IsLintFile(JoinLintPath(path, kPlainProductFile))) {
    files->push_back({JoinLintPath(path, kPlainProductFile), display + "/" + ToUtf8(kPlainProductFile), true});
  }
  // With a Troubles folder inside, the .txt files beside it are not listed, apart from
  // product.txt.
  const bool dataFolder = IsLintFolder(JoinLintPath(path, u"Troubles"));
  const WString folder = dataFolder ? JoinLintPath(path, u"Troubles") : path;
  const std::string shown = dataFolder ? display + "/Troubles" : display;
  for (const WString& name : ListLintNames(folder, u"*.txt", false)) {
    // Already added above; inside a Troubles folder a product.txt is listed as an ordinary rule
    // file.
    if (!dataFolder && EqualsNoCase(name, kPlainProductFile)) continue;
    files->push_back({JoinLintPath(folder, name), shown + "/" + ToUtf8(name), false});
  }
  return kErrorSuccess;
}

std::optional<WString> FindLintDataFolder(const std::string& dataOption, const std::string& firstArg) {
  if (!dataOption.empty()) return TrimRightChars(ArgPath(dataOption), u"\\/");
  WString path = TrimRightChars(ArgPath(firstArg), u"\\/");
  if (!IsLintFolder(path)) path = ParentOf(path);
  // Takes data/Troubles/a.txt to data in two steps: the line above cuts the file name, this one
  // the Troubles folder.
  if (EqualsNoCase(NameOf(path), u"Troubles")) path = ParentOf(path);
  if (IsLintFile(JoinLintPath(path, kPlainProductFile)) || IsLintFolder(JoinLintPath(path, u"Guide"))) return path;
  return std::nullopt;
}

}  // namespace solvix::cli
