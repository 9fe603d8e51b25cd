// The load order of the TDI filter drivers: the GroupOrderList value
// PNP_TDI, a 32-bit count followed by that many 32-bit driver tags, first to
// load first. The guarded product's filter (KMonTDLH) must load directly
// after TDX; a tag of it anywhere else breaks the network stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace solvix {

// Drops every `driverTag` whose preceding 32-bit word in `list` is not
// `tdxTag` (for the first tag that word is the count) and keeps everything
// else in order. *rewritten gets the count lowered by the number dropped
// and the data 4 bytes shorter per drop; bytes after the last tag stay as
// they were. Only the tags that the data holds are walked, whatever the
// count says. False, leaving *rewritten alone, when nothing is dropped or
// the data is too short for a count.
bool RemoveMisplacedTdiTags(std::string_view list, std::uint32_t driverTag, std::uint32_t tdxTag,
                            std::string* rewritten);

}  // namespace solvix
