// The network family: whether a web address answers (can_connect_url,
// can_not_connect_url) and whether a file can be fetched from it
// (can_not_download_http_file). Live only: a report holds no answers of the
// reported computer's network.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> NetworkKeywords();

}  // namespace solvix
