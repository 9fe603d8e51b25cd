/*
 * Finds the first non-empty line of a file, from a given index on, that holds some or all of the
 * texts, ignoring case.
 */
#include "checks/common/find_line.h"

#include "streams/line_reader.h"

namespace solvix {

// The line must arrive lower-cased, as only the texts are lowered here.
bool LineHoldsTexts(WStringView line, const WStringArray& texts, std::int32_t mode) {
  std::size_t found = 0;
  for (const WString& text : texts) {
    if (line.find(ToLower(text)) != WStringView::npos) ++found;
  }
  return mode == kMatchAll ? found == texts.size() : found > 0;
}

std::int32_t FindLineWithKeywords(WStringView path, const WStringArray& keywords, std::int32_t mode,
                                  std::int32_t firstLine, std::uint32_t codePage) {
  CLineReaderAuto reader;
  if (reader.Open(path) != kErrorSuccess || keywords.empty()) return -1;
  WString line;
  // Empty and skipped lines still advance the index, so it stays the line's zero-based place in
  // the file.
  for (std::int32_t index = 0; reader.ReadLine(line, codePage); ++index) {
    if (line.empty() || index < firstLine) continue;
    if (LineHoldsTexts(ToLower(line), keywords, mode)) return index;
  }
  return -1;
}

}  // namespace solvix
