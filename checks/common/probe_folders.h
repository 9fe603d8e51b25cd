// The folders of the probes that try to make something (a file, a copy of
// the check marker): made for the probe, removed again afterwards.
#pragma once

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// The folder part of a probe's path: the text before its last backslash.
// 11 when there is none (no backslash, or only one at the start).
[[nodiscard]] ErrorCode ProbeFolder(WStringView path, WString* folder);

// Makes the probe's folder with every missing parent (a bare drive needs
// none); *made lists what was made, for RemoveMadeFolders.
bool MakeProbeFolder(const WString& folder, WStringArray* made);

// Removes folders a probe made, last made first.
void RemoveMadeFolders(const WStringArray& made);

}  // namespace solvix
