// The installed-programs family: a program in the machine's uninstall list
// (exist_install), and the build of a product a report records
// (compare_product_buildver).
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> InstallKeywords();

}  // namespace solvix
