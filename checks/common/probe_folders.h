// The folders of the probes that try to make something at a path (a file, a
// copy of the check marker): made for the probe, removed again afterwards.
#pragma once

#include "engine/trouble_context.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

class IFileSystem;

// Removes the folders it made when it goes, last made first, so no early
// return of a probe leaves one behind.
class CProbeFolders {
 public:
  CProbeFolders() = default;
  ~CProbeFolders();
  CProbeFolders(const CProbeFolders&) = delete;
  CProbeFolders& operator=(const CProbeFolders&) = delete;

  // The probe's path, the line's string as its row expanded it, and its
  // folder (the text before the last backslash) made with every missing
  // parent; a bare drive needs none. 11 for a path without a folder part;
  // *folderMade is false when the folder could not be made.
  [[nodiscard]] ErrorCode Make(const CTroubleContext* context, WStringView expandedPath, WString* path,
                               bool* folderMade);

 private:
  IFileSystem* m_pFiles = nullptr;  // where the folders were made
  WStringArray m_arrMade;
};

}  // namespace solvix
