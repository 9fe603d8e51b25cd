// Links in place of folders, as someone without the program's rights would
// plant them: a symbolic link on Linux; under Wine a Unix symbolic link in
// the prefix, which Windows programs see as a folder with the reparse-point
// attribute (Wine makes no junctions of its own).
#pragma once

#include "text/text.h"

namespace solvix::testing {

// Makes `link` a link to the folder `target`. False when this system cannot
// (Windows outside Wine): the caller skips.
bool MakeFolderLink(const WString& link, const WString& target);

// Removes such a link, for a test's clean-up where the program could not.
void RemoveFolderLink(const WString& link);

// Whether the program can remove such a link as a link. Not under Wine: its
// Win32 calls open what a Unix link points at even when told not to follow
// links, so the program can only refuse to go through it.
bool SystemRemovesLinks();

}  // namespace solvix::testing
