/*
 * Builds both guide paths as plain text, without checking that the files exist; the id gets its
 * BRVDG- prefix in the page path alone.
 */
#include "engine/guide_paths.h"

namespace solvix {

WString GuidePagePath(WStringView dataFolder, WStringView troubleId, WStringView language) {
  return Format(u"%s\\Guide\\BRVDG-%s\\%s\\BRVDG-%s.html", dataFolder, troubleId, language, troubleId);
}

WString GuideDataPath(WStringView dataFolder, WStringView troubleId, WStringView language) {
  return Format(u"%s\\Guide\\%s\\%s\\data.xml", dataFolder, troubleId, language);
}

}  // namespace solvix
