// The files `rules lint` reads: what its arguments name, and the data folder
// they are checked against.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix::cli {

struct LintFile {
  WString m_strPath;         // as the platform opens it
  std::string m_strDisplay;  // as findings name it
  bool m_bProductFile = false;
};

inline constexpr WStringView kPlainProductFile = u"product.txt";

// Appends the files an argument (a path in UTF-8) names: a file as it stands
// (whatever it is: reading it is the judge's business); a data folder's
// product.txt and Troubles/*.txt; any other folder's *.txt, its product.txt
// first. Entries come sorted by name; folders among them are left out. An
// error when nothing is at the path; a folder that cannot be listed adds
// nothing.
ErrorCode FindLintFiles(const std::string& arg, std::vector<LintFile>* files);

// The data folder that product names, languages and guide pages come from:
// `dataOption` when given, else the folder the first argument belongs to
// (itself, its parent, or the parent of a Troubles folder) when it holds a
// product.txt or a Guide folder; nothing otherwise.
std::optional<WString> FindLintDataFolder(const std::string& dataOption, const std::string& firstArg);

}  // namespace solvix::cli
