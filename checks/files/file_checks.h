// The file family: existence, attributes, size, link time stamp, version
// and description, the file-creation probe, the temporary folder, the signed
// policy download and the hosts file.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> FileKeywords();

}  // namespace solvix
