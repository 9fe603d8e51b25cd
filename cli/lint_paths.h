// The few folder questions `rules lint` asks, shared by its file finder and
// its judge (guide pages, languages).
#pragma once

#include <vector>

#include "text/text.h"

namespace solvix::cli {

WString JoinLintPath(const WString& folder, WStringView name);
bool IsLintFolder(const WString& path);
// Anything at the path that is not a folder.
bool IsLintFile(const WString& path);
// The names of a folder's entries that match `pattern`, sorted, folders or
// the rest; none when the folder cannot be listed.
std::vector<WString> ListLintNames(const WString& folder, WStringView pattern, bool folders);

}  // namespace solvix::cli
