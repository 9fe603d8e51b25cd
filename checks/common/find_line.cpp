/*
 * Searches a text file line by line for keywords and turns the way the reading ended into a
 * check's answer. FindLineWithKeywords gives an index and a code, and JudgeLogRead takes that code
 * with the caller's verdict.
 */
#include "checks/common/find_line.h"

#include "engine/trouble_context.h"
#include "platform/path_info.h"
#include "streams/line_reader.h"

namespace solvix {

bool LineHoldsTexts(WStringView line, const WStringArray& texts, std::int32_t mode) {
  std::size_t found = 0;
  for (const WString& text : texts) {
    // Each entry counts by itself, duplicates included, and an empty text is found in any line.
    // With no texts at all, kMatchAll gives true and the other modes false.
    if (line.find(ToLower(text)) != WStringView::npos) ++found;
  }
  return mode == kMatchAll ? found == texts.size() : found > 0;
}

ErrorCode FindLineWithKeywords(WStringView path, const WStringArray& keywords, std::int32_t mode,
                               std::int32_t firstLine, std::uint32_t codePage, std::int32_t* index) {
  *index = -1;
  // No keyword is held by any line, whatever the file holds.
  if (keywords.empty()) return kErrorSuccess;
  CLineReaderAuto reader;
  if (const ErrorCode err = reader.Open(path); err != kErrorSuccess) return err;
  WString line;
  for (std::int32_t at = 0; reader.ReadLine(line, codePage); ++at) {
    if (line.empty() || at < firstLine) continue;
    if (LineHoldsTexts(ToLower(line), keywords, mode)) {
      *index = at;
      return kErrorSuccess;
    }
  }
  // The loop ends alike at the file's end and at a failure; the status tells which.
  return reader.Status();
}

ErrorCode JudgeLogRead(CTroubleContext* context, WStringView path, ErrorCode err, bool found,
                       std::optional<bool>* outcome) {
  if (err == kErrorSuccess || err == kErrorFileNotFound) {
    *outcome = found;
    return kErrorSuccess;
  }
  const WString shown = DisplayPath(path);
  context->m_strLack = err == kErrorInvalidData
                           ? Format(u"a line of %s runs over 64 MB: the file was read only up to it", shown)
                           : Format(u"%s could not be read to its end", shown);
  return err;
}

}  // namespace solvix
