/*
 * Cuts a full path down to the root of its volume by its text alone, in drive, UNC or POSIX form;
 * nothing is asked of the system, and text of no known form gives an empty string.
 */
#include "platform/path_info.h"

namespace solvix {

WString VolumeRootOf(WStringView fullPath) {
  if (fullPath.size() >= 3 && fullPath[1] == u':' && (fullPath[2] == u'\\' || fullPath[2] == u'/'))
    return WString(fullPath.substr(0, 3));
  if (fullPath.size() > 2 && fullPath[0] == u'\\' && fullPath[1] == u'\\') {
    // \\server\share\ : the fourth backslash ends the root.
    std::size_t pos = 2;
    // `\\srv\share\x` has its separators at 5 and 11, so pos ends at 12 and the root is
    // `\\srv\share\`.
    for (int separators = 0; separators < 2; ++separators) {
      pos = fullPath.find(u'\\', pos);
      // `\\srv\share` lacks just the closing backslash and gets it; `\\srv` names no share and has
      // no root.
      if (pos == WStringView::npos) return separators == 1 ? WString(fullPath) + u'\\' : WString();
      ++pos;
    }
    return WString(fullPath.substr(0, pos));
  }
  if (!fullPath.empty() && fullPath[0] == u'/') return u"/";
  return {};
}

}  // namespace solvix
