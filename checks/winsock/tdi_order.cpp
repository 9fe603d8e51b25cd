/*
 * Filters a counted list of 32-bit words in one pass, building the kept tags apart from the input.
 */
#include "checks/winsock/tdi_order.h"

#include <algorithm>

#include "checks/common/le_bytes.h"

namespace solvix {

bool RemoveMisplacedTdiTags(std::string_view list, std::uint32_t driverTag, std::uint32_t tdxTag,
                            std::string* rewritten) {
  if (list.size() < 4) return false;
  const std::uint32_t count = ReadLe32(list, 0);
  const std::size_t walked = std::min<std::size_t>(count, (list.size() - 4) / 4);
  std::string tags;
  std::uint32_t dropped = 0;
  for (std::size_t i = 0; i < walked; ++i) {
    const std::size_t at = 4 + 4 * i;
    const std::uint32_t tag = ReadLe32(list, at);
    // Looks back in the input, not in the kept tags: with driver 5 and TDX 9, the words 3, 5, 9, 5
    // become 2, 9, 5.
    if (tag == driverTag && ReadLe32(list, at - 4) != tdxTag) {
      ++dropped;
      continue;
    }
    AppendLe32(&tags, tag);
  }
  if (dropped == 0) return false;
  std::string result;
  // Cannot wrap, as dropped never exceeds walked, nor walked the count.
  AppendLe32(&result, count - dropped);
  result += tags;
  result.append(list.substr(4 + 4 * walked));
  *rewritten = std::move(result);
  return true;
}

}  // namespace solvix
