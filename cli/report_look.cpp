/*
 * Shows what the reader made of a system report, as text or JSON, and answers single questions of
 * it. CLookedReport makes a work folder and a reader, and Open must succeed before the reader has
 * anything to show. WriteReportLook writes header, sections and reading notes first and then, if
 * asked, one section's rows, passed on in pieces through CPiecedOutput. AnswerQuery checks the
 * question against the table of kinds, lets Ask put it to the report's views, and then looks
 * whether the report could tell at all.
 */
#include "cli/report_look.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/scan_output.h"
#include "engine/engine_services.h"
#include "platform/file.h"
#include "platform/system_helpers.h"

namespace solvix::cli {
namespace {

// The widest a column of text output grows: a longer value runs past it.
constexpr std::size_t kMaxColumnWidth = 48;

// For text output only: the JSON writers pass the plain text on, since the JSON library escapes
// control characters itself.
std::string Shown(WStringView text) { return ToUtf8(ShowControls(text)); }

// Columns on a terminal, near enough: one a character, two for the wide
// characters of East Asian scripts (Hangul, CJK, full-width forms).
std::size_t Width(const std::string& text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes the character takes, and the mask on the next line keeps
    // its payload bits. For EA B0 80 the length is 3 and the mask 0x0F; 0x0A, 0x30 and 0x00 join
    // to 0xAC00, a Hangul syllable two columns wide.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    // The second bound stops at the end of the text when a character is cut off there.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) code = code << 6 | (text[i + k] & 0x3F);
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x20000;
    width += wide ? 2 : 1;
    i += length;
  }
  return width;
}

// Counts columns, not bytes, so that wide and accented text lines up. A text that is already too
// wide is returned uncut.
std::string Pad(const std::string& text, std::size_t width) {
  const std::size_t have = Width(text);
  return have >= width ? text : text + std::string(width - have, ' ');
}

// One line of cells in the widths given, two blanks apart.
std::string CellLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths, std::size_t indent) {
  std::string line(indent, ' ');
  // The last cell is not padded, and the blanks that empty cells leave at the end are taken off
  // below. widths must have an entry for each cell but the last.
  for (std::size_t i = 0; i < cells.size(); ++i) line += i + 1 == cells.size() ? cells[i] : Pad(cells[i], widths[i]) + "  ";
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// Lines of cells, each column as wide as its widest cell (up to
// kMaxColumnWidth), indented by `indent`.
std::string AlignedLines(const std::vector<std::vector<std::string>>& lines, std::size_t indent) {
  // Two passes, because the widest cell may stand in the last line. Lines may differ in length: a
  // missing section has two cells where the others have five.
  std::vector<std::size_t> widths;
  for (const auto& cells : lines) {
    if (widths.size() < cells.size()) widths.resize(cells.size(), 0);
    // The cap keeps one long value from pushing the later columns of every other line far to the
    // right.
    for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], std::min(Width(cells[i]), kMaxColumnWidth));
  }
  std::string out;
  for (const auto& cells : lines) out += CellLine(cells, widths, indent);
  return out;
}

WString ShownSectionName(std::size_t shown) {
  return shown == kShownEvents ? WString(kShownEventsName) : WString(kReportSectionNames[shown]);
}

// A zero time gives an empty text, which the JSON turns into null.
std::string TimeText(const SystemTime& t) {
  if (t.IsZero()) return {};
  return ToUtf8(Format(u"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond));
}

// What the whole report holds, section by section.
struct SectionSummary {
  WString strName;
  ReportSectionRecord record;
  std::vector<std::pair<std::u16string_view, std::size_t>> tables;  // the rows each of its tables holds
  // Null for the events, which have no skipped lines to tell of. Otherwise it points into the
  // reader's notes, so a summary must not outlive the reader.
  const std::vector<SkippedLine>* pSkipped = nullptr;
};

// Goes through the rows of every shown section to count them, the only place where the counts per
// table come from. The sections come in index order, the events among them.
std::vector<SectionSummary> Summaries(const CQrnRptInfo& info) {
  std::vector<SectionSummary> out;
  for (std::size_t i = 0; i < kShownSectionCount; ++i) {
    SectionSummary summary{ShownSectionName(i), {}, {}, nullptr};
    info.EachShownRow(i, [&summary](const ShownRow& row) {
      // A table begins where the name differs from that of the row before, so the rows of a table
      // have to come together; a table that came back later would be counted as a second entry.
      if (summary.tables.empty() || summary.tables.back().first != row.table) summary.tables.emplace_back(row.table, 0);
      ++summary.tables.back().second;
    });
    // Only indexes below kReportSectionCount have a record and notes to look up.
    if (i < kReportSectionCount) {
      summary.record = info.GetContents().arrSections[i];
      summary.pSkipped = &info.GetReadingNotes().arrSkipped[i];
    } else {
      // The event files are no section: there when they gave an event.
      summary.record.bPresent = summary.record.bWhole = !summary.tables.empty();
    }
    out.push_back(summary);
  }
  return out;
}

// Labels outside the key table, negative ones too, give an empty text, which the callers show as
// null or as no label of the settings.
std::string KnownLabelKey(std::int32_t label) {
  return label >= 0 && label < kQrnReportLabelCount ? ToUtf8(kQrnReportLabelKeys[static_cast<std::size_t>(label)])
                                                    : std::string();
}

// The folders a report scan takes its variables from.
struct Folders {
  const char* name;   // in JSON
  const char* shown;  // in text
  WString value;
};
std::vector<Folders> FoldersOf(const CQrnRptInfo& info) {
  return {{"windows", "Windows folder", info.GetWindowsFolder()},
          {"system", "system folder", info.GetSystemFolder()},
          {"programFiles", "Program Files", info.GetProgramFilesFolder()},
          {"commonFiles", "common files", info.GetCommonFilesFolder()},
          {"appData", "application data", info.GetAppDataFolder()}};
}

// Output handed on in pieces of some size, so that the rows of a section
// of any size are never all held at once.
class CPiecedOutput {
 public:
  // Keeps a reference to the writer, which must therefore outlive this object.
  explicit CPiecedOutput(const ReportLookWriter& write) : m_write(write) {}
  // What is left below the piece size goes out here, so the output is complete only once the
  // object is gone.
  ~CPiecedOutput() { Flush(); }
  CPiecedOutput(const CPiecedOutput&) = delete;
  CPiecedOutput& operator=(const CPiecedOutput&) = delete;
  void Add(std::string_view text) {
    m_buffer += text;
    // The size is tested after the text is added, so a text is never split and a piece can be
    // larger than the 65536 bytes of kPiece.
    if (m_buffer.size() >= kPiece) Flush();
  }
  void Flush() {
    // The writer is not called for an empty buffer, such as when the destructor runs right after a
    // full piece went out.
    if (!m_buffer.empty()) m_write(m_buffer);
    m_buffer.clear();
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  const ReportLookWriter& m_write;
  std::string m_buffer;
};

// What the text of a table needs before its first row: its columns (the
// field names of its rows in the order they come) and their widths.
struct TableLayout {
  std::u16string_view name;
  // Tells WriteSectionText, on its second pass, after how many rows the next table begins.
  std::size_t nRows = 0;
  std::vector<std::string> names;
  std::vector<std::size_t> widths;  // the key's, then each column's
};

// The first of two passes over the rows: it keeps names, counts and widths but no row, so a large
// section costs little memory.
std::vector<TableLayout> LayoutsOf(const CQrnRptInfo& info, std::size_t section) {
  std::vector<TableLayout> layouts;
  info.EachShownRow(section, [&layouts](const ShownRow& row) {
    // The key column starts at 3, the width of its heading "KEY".
    if (layouts.empty() || layouts.back().name != row.table) layouts.push_back({row.table, 0, {}, {3}});
    TableLayout& layout = layouts.back();
    ++layout.nRows;
    layout.widths[0] = std::max(layout.widths[0], std::min(Width(Shown(row.strKey)), kMaxColumnWidth));
    // Rows of one table need not have the same fields: a name not met before becomes a new column
    // at the right, as wide as the name itself until a wider value comes.
    for (const ShownField& field : row.fields) {
      const std::string name = ToUtf8(field.strName);
      auto at = std::find(layout.names.begin(), layout.names.end(), name);
      if (at == layout.names.end()) {
        layout.names.push_back(name);
        layout.widths.push_back(name.size());
        // Adding the name may have moved the list's storage, so the iterator is taken anew.
        at = layout.names.end() - 1;
      }
      // Entry 0 is the key's width, hence the + 1: the first field's width is at 1.
      std::size_t& width = layout.widths[static_cast<std::size_t>(at - layout.names.begin()) + 1];
      width = std::max(width, std::min(Width(Shown(field.strValue)), kMaxColumnWidth));
    }
  });
  return layouts;
}

void WriteSectionText(const CQrnRptInfo& info, std::size_t section, CPiecedOutput& out) {
  out.Add("\n" + Shown(ShownSectionName(section)) + "\n");
  // The rows are walked a second time below and must come in the same order as in this pass, since
  // the layouts are used up by counting rows.
  const std::vector<TableLayout> layouts = LayoutsOf(info, section);
  if (layouts.empty()) out.Add("  (no rows)\n");
  std::size_t table = 0;
  std::size_t left = 0;  // rows of the table under way still to come
  std::vector<std::string> cells;
  info.EachShownRow(section, [&](const ShownRow& row) {
    // Zero means that the last table is used up or none has begun. A layout exists only when it
    // had a row, so each table takes at least one turn before the next is fetched.
    if (left == 0) {
      const TableLayout& layout = layouts[table++];
      left = layout.nRows;
      out.Add("  " + ToUtf8(layout.name) + " (" + std::to_string(layout.nRows) + ")\n");
      cells.assign(1, "KEY");
      for (std::string name : layout.names) {
        // The loop has its own copy of the name, so the layout keeps the spelling by which the
        // fields are found. Only a to z are raised; bytes of other characters stay as they are.
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
        cells.push_back(name);
      }
      out.Add(CellLine(cells, layout.widths, 4));
    }
    // table already points to the next layout, so the one under way is at table - 1.
    const TableLayout& layout = layouts[table - 1];
    // The cells are emptied for each row, so a field that this row lacks stays blank and does not
    // show the value of the row before.
    cells.assign(layout.names.size() + 1, std::string());
    cells[0] = Shown(row.strKey);
    for (const ShownField& field : row.fields) {
      // The search always finds the name, because LayoutsOf took the columns from these same rows.
      const auto at = std::find(layout.names.begin(), layout.names.end(), ToUtf8(field.strName)) - layout.names.begin();
      cells[static_cast<std::size_t>(at) + 1] = Shown(field.strValue);
    }
    out.Add(CellLine(cells, layout.widths, 4));
    --left;
  });
}

// "section" of the JSON: the rows one by one, each a line of its own.
void WriteSectionJson(const CQrnRptInfo& info, std::size_t section, CPiecedOutput& out) {
  // Compact form keeps a row on one line, and the replace handler puts a replacement character for
  // bytes that are not valid UTF-8, where the default would throw in the middle of the output.
  const auto dump = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  // Begins with a comma because it continues the object that ShowJson has left open.
  out.Add(",\n  \"section\": {\"name\": " + dump(ToUtf8(ShownSectionName(section))) + ", \"tables\": [");
  std::u16string_view table;
  bool first = true;
  info.EachShownRow(section, [&](const ShownRow& row) {
    // first is asked as well as the name, since a first table with an empty name would equal the
    // view's initial value and never be opened.
    if (first || row.table != table) {
      // A change of table closes the row list and the object of the one before; the first table
      // has none to close.
      out.Add(std::string(first ? "" : "\n    ]},") + "\n    {\"name\": " + dump(ToUtf8(row.table)) + ", \"rows\": [\n      ");
      table = row.table;
    } else {
      out.Add(",\n      ");
    }
    first = false;
    Json fields = Json::object();
    for (const ShownField& field : row.fields) fields[ToUtf8(field.strName)] = ToUtf8(field.strValue);
    out.Add(dump(Json{{"key", ToUtf8(row.strKey)}, {"fields", fields}}));
  });
  // Without rows this closes the empty list on the same line, giving "tables": []; otherwise it
  // closes the last table's rows, the table, the list and the section.
  out.Add(first ? "]}" : "\n    ]}\n  ]}");
}

void ShowJson(const CQrnRptInfo& info, const WString& path, std::optional<std::size_t> section,
              const ReportLookWriter& write) {
  const ReportContents& contents = info.GetContents();
  const DatePicture& picture = info.GetDatePicture();
  const std::string time = TimeText(info.GetReportTime());
  Json folders = Json::object();
  for (const Folders& f : FoldersOf(info)) folders[f.name] = ToUtf8(f.value);
  // Values that are not given are null here, not an empty text, so that a program can tell them
  // apart; the folders and the browser stay plain texts and may be empty.
  Json out{{"report", ToUtf8(path)},
           {"header",
            {{"time", time.empty() ? Json() : Json(time)},
             {"codePage", info.GetCodePage()},
             {"datePicture",
              {{"pattern", ToUtf8(picture.strPattern)}, {"am", ToUtf8(picture.strAm)}, {"pm", ToUtf8(picture.strPm)}}},
             {"browser", ToUtf8(info.GetIeVersion())},
             {"folders", folders}}}};
  const WString truncation = DescribeTruncation(contents);
  out["ended"] = {{"clean", !contents.IsTruncated()},
                  {"oddByte", contents.bOddByte},
                  {"lastLineOpen", contents.bLastLineOpen},
                  {"cutInSection", contents.bCutInSection},
                  {"truncation", truncation.empty() ? Json() : Json(ToUtf8(truncation))}};
  Json sections = Json::array();
  for (const SectionSummary& s : Summaries(info)) {
    Json skipped = Json::array();
    // The events have no list of skipped lines; they get an empty array, so that each section has
    // the same members.
    if (s.pSkipped) {
      for (const SkippedLine& line : *s.pSkipped) skipped.push_back({{"line", line.nLine}, {"text", ToUtf8(line.strText)}});
    }
    Json rows = Json::object();
    for (const auto& [table, count] : s.tables) rows[ToUtf8(table)] = count;
    sections.push_back({{"name", ToUtf8(s.strName)},
                        {"present", s.record.bPresent},
                        {"whole", s.record.bWhole},
                        {"lines", s.record.nRows},
                        {"rows", rows},
                        {"skipped", s.record.nSkipped},
                        {"skippedLines", skipped}});
  }
  out["sections"] = sections;
  const ReportReadingNotes& notes = info.GetReadingNotes();
  Json unknown = Json::array();
  for (const auto& u : notes.arrUnknown) {
    const std::string key = KnownLabelKey(u.nLabel);
    unknown.push_back({{"line", u.nLine},
                       {"label", ToUtf8(u.strLabel)},
                       {"knownLabel", key.empty() ? Json() : Json(key)},
                       {"lines", u.nLines}});
  }
  // The two totals can cover more than the array beside them, which holds just the sections that
  // the notes kept.
  out["unknown"] = {{"count", notes.nUnknown}, {"lines", notes.nUnknownLines}, {"sections", unknown}};
  // The rows of a section go out one by one, before the object's end.
  std::string whole = out.dump(2, ' ', false, Json::error_handler_t::replace);
  // The dump ends with a line break and the closing brace. Both are taken off so that the section
  // can follow as one more member, and the last Add puts them back, with or without a section.
  whole.pop_back();  // "}"
  while (!whole.empty() && whole.back() == '\n') whole.pop_back();
  CPiecedOutput pieces(write);
  pieces.Add(whole);
  if (section) WriteSectionJson(info, *section, pieces);
  pieces.Add("\n}\n");
}

void ShowText(const CQrnRptInfo& info, const WString& path, std::optional<std::size_t> section,
              const ReportLookWriter& write) {
  const ReportContents& contents = info.GetContents();
  const DatePicture& picture = info.GetDatePicture();
  // The same facts as in the JSON, but a value not given is put in words, and texts taken from the
  // report go through Shown, so that control characters cannot disturb the terminal.
  std::vector<std::vector<std::string>> header{
      {"report", Shown(path)},
      {"time", info.GetReportTime().IsZero() ? "(not given)" : TimeText(info.GetReportTime())},
      {"code page", info.GetCodePage() == 0 ? "0 (the ANSI code page)" : std::to_string(info.GetCodePage())},
      {"date picture", picture.strPattern.empty() ? "(not given)"
                                                  : Shown(picture.strPattern) + "  AM \"" + Shown(picture.strAm) +
                                                        "\"  PM \"" + Shown(picture.strPm) + "\""},
      {"browser", info.GetIeVersion().empty() ? "(not given)" : Shown(info.GetIeVersion())}};
  for (const Folders& f : FoldersOf(info)) {
    header.push_back({f.shown, f.value.empty() ? "(none)" : Shown(f.value)});
  }
  header.push_back({"ended", contents.IsTruncated() ? Shown(DescribeTruncation(contents)) : "cleanly"});
  std::string out = AlignedLines(header, 0);

  out += "\nsections\n";
  std::vector<std::vector<std::string>> lines{{"SECTION", "READ", "LINES", "SKIPPED", "ROWS"}};
  std::vector<std::vector<std::string>> skippedLines;
  for (const SectionSummary& s : Summaries(info)) {
    const std::string name = Shown(s.strName);
    // A missing section gets no counts: zeros would look as if it had been read and found empty.
    if (!s.record.bPresent) {
      lines.push_back({name, "missing"});
      continue;
    }
    std::string rows;
    for (const auto& [table, count] : s.tables) rows += (rows.empty() ? "" : ", ") + ToUtf8(table) + " " + std::to_string(count);
    if (rows.empty()) rows = "none";
    // The null pointer marks the events, for which line and skip counts have no meaning; each
    // shows a dash.
    if (s.pSkipped == nullptr) {  // the events beside the report
      lines.push_back({name, "beside", "-", "-", rows});
      continue;
    }
    lines.push_back({name, s.record.bWhole ? "whole" : "cut", std::to_string(s.record.nRows),
                     std::to_string(s.record.nSkipped), rows});
    // Gathered across the sections and printed after them, so that the table of sections stays in
    // one block.
    for (const SkippedLine& line : *s.pSkipped) {
      skippedLines.push_back({name, "line " + std::to_string(line.nLine), Shown(line.strText)});
    }
  }
  out += AlignedLines(lines, 2);

  const ReportReadingNotes& notes = info.GetReadingNotes();
  out += "\nnot recognised: " + std::to_string(notes.nUnknown) + (notes.nUnknown == 1 ? " section, " : " sections, ") +
         std::to_string(notes.nUnknownLines) + " lines skipped with them\n";
  std::vector<std::vector<std::string>> unknown;
  for (const auto& u : notes.arrUnknown) {
    const std::string key = KnownLabelKey(u.nLabel);
    // A label can be known to the settings and still not be read; the key tells this case from a
    // label that the settings do not have.
    unknown.push_back({"line " + std::to_string(u.nLine), "\"" + Shown(u.strLabel) + "\"",
                       key.empty() ? "no label of the settings" : key + ": not read", std::to_string(u.nLines) + " lines"});
  }
  out += AlignedLines(unknown, 2);
  // The notes hold fewer sections than were met, and the dots show that the list goes on.
  if (notes.nUnknown > notes.arrUnknown.size()) out += "  ...\n";
  if (!skippedLines.empty()) {
    out += "\nskipped lines (the first of each section)\n";
    out += AlignedLines(skippedLines, 2);
  }

  // The summary is built as one string, since its columns need all of its lines; only the rows of
  // the chosen section are written piece by piece.
  CPiecedOutput pieces(write);
  pieces.Add(out);
  if (section) WriteSectionText(info, *section, pieces);
}

// --- questions -----------------------------------------------------------------

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

struct QueryKind {
  const char* name;
  const char* keys;  // for help
  // The bounds count the keys alone, without the word that names the kind.
  std::size_t nMinKeys;
  std::size_t nMaxKeys;
  const char* what;
};
// Each name here needs its branch in Ask: one without a branch would be accepted as a question and
// answered with nothing. QueryKinds prints the table in this order.
constexpr QueryKind kQueryKinds[] = {
    {"file", "PATH [exists|attributes|size|version]", 1, 2, "a file's row, as the file checks ask it"},
    {"regkey", "KEY", 1, 1, "whether a registry key is listed, and its status"},
    {"regvalue", "KEY NAME", 2, 2, "a registry value (NAME \"\" for the default value)"},
    {"service", "NAME", 1, 1, "whether a service is registered, runs and is signed"},
    {"unsigned-services", "", 0, 0, "the running services not signed, as the guide's detail lists them"},
    {"process", "PATH", 1, 1, "whether a process runs (by path, else by file name)"},
    {"run-under", "FOLDER", 1, 1, "whether some process runs from below a folder"},
    {"module", "PROCESS DLL", 2, 2, "whether a process loaded a module (PROCESS \"*\": any process)"},
    {"installed", "NAME", 1, 1, "whether a program is in the uninstall list"},
    {"lsp", "NAME", 1, 1, "whether a layered service provider is listed"},
    {"publisher", "NAME", 1, 1, "whether a certificate of the \"Disallowed\" store names it"},
    {"build", "PRODUCT", 1, 1, "the build number of a product's version"},
    {"document", "NAME", 1, 1, "a document of the report as the checks read it (hosts, ...)"},
    {"events", "LOG", 1, 1, "how many events of a log (Application, System, Security) are beside the report"},
};

// The name must match exactly, case included. Null stands both for no words at all and for an
// unknown kind; QueryUsageProblem tells the two apart.
const QueryKind* FindQueryKind(const std::vector<std::string>& args) {
  if (args.empty()) return nullptr;
  for (const QueryKind& kind : kQueryKinds) {
    if (args[0] == kind.name) return &kind;
  }
  return nullptr;
}

// The answer lines of one question, from the views alone.
std::vector<std::vector<std::string>> Ask(const IReportViews& views, std::string_view kind,
                                          const std::vector<WString>& keys, bool* usage) {
  // Reads the keys without asking how many there are, because AnswerQuery has already held their
  // number against the table. A key that is itself no good sets *usage, and the lines are then of
  // no account.
  std::vector<std::vector<std::string>> lines;
  const auto add = [&lines](std::string what, std::string answer) { lines.push_back({std::move(what), std::move(answer)}); };
  if (kind == "file") {
    const WString& path = keys[0];
    const std::string field = keys.size() > 1 ? ToUtf8(keys[1]) : std::string();
    // Without a field, or with an empty one, all four answers are given; a named field gives its
    // one line.
    const bool all = field.empty();
    if (!all && field != "exists" && field != "attributes" && field != "size" && field != "version") {
      *usage = true;
      return lines;
    }
    if (all || field == "exists") add("exists", YesNo(views.ExistsFile(path)));
    if (all || field == "attributes") {
      std::uint32_t attributes = 0;
      add("attributes", views.GetFileAttr(path, &attributes) ? ToUtf8(Format(u"0x%08X", attributes)) : "not there");
    }
    if (all || field == "size") {
      std::uint64_t size = 0;
      add("size", views.GetFileSize(path, &size) ? std::to_string(size) : "not there");
    }
    if (all || field == "version") {
      std::uint32_t a = 0, b = 0, c = 0, d = 0;
      add("version", views.GetFileVersion(path, &a, &b, &c, &d)
                         ? std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d)
                         : "not there");
    }
  } else if (kind == "regkey") {
    std::uint32_t status = 0;
    // Trailing backslashes are taken off, so a key can be given with or without one at its end.
    const bool found = views.GetRegKey(TrimRightChars(keys[0], u"\\"), &status);
    add("listed", YesNo(found));
    if (found) add("status", std::to_string(status));
  } else if (kind == "regvalue") {
    // The value path as the registry checks form it.
    const WString valuePath = TrimRightChars(keys[0], u"\\") + u"\\" + keys[1];
    std::uint32_t number = 0;
    WString text;
    // The value is asked for as a number first and as a string only if that fails. A value that is
    // neither is reported as not there, just like one that does not exist.
    if (views.GetRegDword(valuePath, &number)) {
      add("number", std::to_string(number) + ToUtf8(Format(u" (0x%08X)", number)));
    } else if (views.GetRegString(valuePath, &text)) {
      add("string", "\"" + Shown(text) + "\"");
    } else {
      add("value", "not there");
    }
  } else if (kind == "service") {
    // Three questions of their own: the second and third are asked even when the service is not
    // registered.
    add("registered", YesNo(views.IsServiceRegistered(keys[0])));
    add("running", YesNo(views.IsServiceRunning(keys[0])));
    add("signed", YesNo(views.IsServiceSigned(keys[0])));
  } else if (kind == "unsigned-services") {
    WStringArray items;
    views.GetUnsignedRunningServices(&items);
    add("count", std::to_string(items.size()));
    for (const WString& item : items) {
      // An item can hold several lines, and each becomes an answer line with an empty first cell.
      // "a\r\nb\r\n" loses its last line end, splits at the LF and gives "a" and "b".
      for (const WString& line : Split(TrimRightChars(item, u"\r\n"), u'\n')) add("", Shown(TrimRightChars(line, u"\r")));
    }
  } else if (kind == "process") {
    add("runs", YesNo(views.ExistsProcess(keys[0])));
  } else if (kind == "run-under") {
    add("runs under", YesNo(views.ExistsRunUnderPath(keys[0])));
  } else if (kind == "module") {
    add("loaded", YesNo(views.ExistsModuleInProcess(keys[0], keys[1])));
  } else if (kind == "installed") {
    add("installed", YesNo(views.ExistsInstall(keys[0])));
  } else if (kind == "lsp") {
    add("listed", YesNo(views.ExistsLsp(keys[0])));
  } else if (kind == "publisher") {
    add("untrusted", YesNo(views.IsUntrustedPublisher(keys[0])));
  } else if (kind == "build") {
    std::int32_t build = 0;
    add("build", views.GetProductBuild(keys[0], &build) ? std::to_string(build) : "not there");
  } else if (kind == "document") {
    const WString name = keys[0];
    // The name is put straight behind the document folder, so it must be a plain file name: one
    // with a separator, "." or ".." is a usage error.
    if (name.empty() || name.find_first_of(u"\\/") != WString::npos || name == u"." || name == u"..") {
      *usage = true;
      return lines;
    }
    const WString file = views.GetDocumentFolder() + u"\\" + name;
    std::string bytes;
    const ErrorCode error = ReadWholeFile(file, &bytes);
    if (error != kErrorSuccess) {
      // A file that does not exist is an ordinary answer; other read errors are told in words in
      // the same place, so that they are not taken for its absence.
      add("document", error == kErrorFileNotFound || error == kErrorPathNotFound ? "not there"
                                                                                  : DescribeFileError(error, file));
    } else {
      // Written as UTF-16 LE after a byte order mark.
      const std::size_t skip = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE' ? 2 : 0;
      const WString text = Utf16ToText(reinterpret_cast<const std::uint8_t*>(bytes.data()) + skip,
                                       (bytes.size() - skip) & ~std::size_t{1}, true);
      const WStringArray docLines = Split(text, u'\n');
      // A text that ends with a line end leaves an empty last piece, which is no line:
      // "a\r\nb\r\n" splits into three pieces and counts as 2.
      add("lines", std::to_string(docLines.size() - (docLines.back().empty() ? 1 : 0)));
      for (const WString& line : docLines) {
        // The address is compared, not just the text, so that only the last piece is dropped and
        // empty lines in the middle are still shown.
        if (&line == &docLines.back() && line.empty()) break;
        add("", Shown(TrimRightChars(line, u"\r")));
      }
    }
  } else if (kind == "events") {
    // No list at all means the name is not a log that can be asked for, a usage error; a list
    // without events is answered with 0.
    const EventLogList* list = views.GetEventList(keys[0]);
    if (!list) {
      *usage = true;
      return lines;
    }
    add("events", std::to_string(list->size()));
  }
  return lines;
}

}  // namespace

// The error is kept for Open, since a constructor has no result to return. MakeWorkFolder fills
// m_strWorkFolder while m_nWorkFolderError is being initialised, so the folder's name must be
// declared before the error in the class, or it would be written before it is constructed.
CLookedReport::CLookedReport(const RunSetup& setup)
    : m_nWorkFolderError(MakeWorkFolder(0, &m_strWorkFolder)) {
  QrnReportSetup reading{SettingsFilePath(FullPathOf(setup.bundle.Folder())), m_strWorkFolder};
  // The run's settings are set before the reader is made, because the reader takes the whole setup
  // over.
  reading.settings = setup.settings;
  m_pReader = std::make_unique<CQrnRptInfo>(std::move(reading));
}

CLookedReport::~CLookedReport() {
  // The reader lets go of the report before its folder goes.
  m_pReader.reset();
  // An empty name means that there is no work folder to delete.
  if (!m_strWorkFolder.empty()) DeleteFolderTree(m_strWorkFolder);
}

// The checks go from the ground up: the work folder, then the path, then the report itself. On
// failure *message holds the text to print; on success it is left alone.
bool CLookedReport::Open(const WString& path, std::string* message) {
  if (m_nWorkFolderError != kErrorSuccess) {
    *message = "no work folder of its own can be made in the temporary folder (error " +
               std::to_string(m_nWorkFolderError) + ")";
    return false;
  }
  if (std::optional<std::string> problem = ReportPathProblem(path)) {
    *message = *problem;
    return false;
  }
  const WString full = FullPathOf(path);
  const ErrorCode error = m_pReader->OpenReport(full);
  if (error == kErrorSuccess) return true;
  // A failed opening can be the fault of the settings file instead of the report. If the reader
  // names one, the message speaks of that file, so the user does not look for the trouble in the
  // wrong place.
  const WString settings = m_pReader->UnreadSettings();
  *message = settings.empty() ? DescribeUnusableFile(UnusableFileNote{UnusableFile::kReport, full, error})
                              : DescribeUnusableFile(UnusableFileNote{UnusableFile::kSettings, settings, error});
  return false;
}

// Case does not matter. The index returned is the one that EachShownRow and Summaries use, so it
// can be passed on to WriteReportLook as it is.
std::optional<std::size_t> ShownSectionByName(std::string_view name) {
  const WString wanted = FromUtf8(name);
  for (std::size_t i = 0; i < kShownSectionCount; ++i) {
    if (EqualsNoCase(wanted, ShownSectionName(i))) return i;
  }
  return std::nullopt;
}

std::string ShownSectionNames() {
  std::string out;
  for (std::size_t i = 0; i < kShownSectionCount; ++i) {
    if (i > 0) out += ", ";
    out += "\"" + ToUtf8(ShownSectionName(i)) + "\"";
  }
  return out;
}

void WriteReportLook(const CQrnRptInfo& info, const WString& path, std::optional<std::size_t> section, bool json,
                     const ReportLookWriter& write) {
  if (json) {
    ShowJson(info, path, section, write);
  } else {
    ShowText(info, path, section, write);
  }
}

std::string ShowReport(const CQrnRptInfo& info, const WString& path, std::optional<std::size_t> section, bool json) {
  std::string out;
  // Collects the pieces in one string, so here the rows of a large section are all held at once.
  WriteReportLook(info, path, section, json, [&out](std::string_view piece) { out += piece; });
  return out;
}

std::string QueryKinds() {
  std::vector<std::vector<std::string>> lines;
  for (const QueryKind& kind : kQueryKinds) lines.push_back({std::string(kind.name) + " " + kind.keys, kind.what});
  return AlignedLines(lines, 2);
}

// An empty result means that the question may be asked. Only the kind and the number of keys are
// looked at, so this needs no report; what the keys say is judged later, in Ask.
std::optional<QueryAnswer> QueryUsageProblem(const std::vector<std::string>& args) {
  const QueryKind* kind = FindQueryKind(args);
  QueryAnswer answer;
  answer.nExitCode = kExitUsage;
  if (!kind) {
    answer.strError = args.empty() ? std::string("no question given") : "unknown kind of question \"" + args[0] + "\"";
    answer.bListKinds = true;
    return answer;
  }
  // A kind was found, so args has at least one word and the subtraction cannot wrap. "file PATH
  // size" has 2 keys and passes with bounds of 1 and 2; one more word gives 3 and the usage line.
  if (args.size() - 1 < kind->nMinKeys || args.size() - 1 > kind->nMaxKeys) {
    answer.strError = std::string("usage: report query FILE ") + kind->name + " " + kind->keys;
    return answer;
  }
  return std::nullopt;
}

QueryAnswer AnswerQuery(const IReportViews& views, const std::vector<std::string>& args) {
  // Checked here too, so that a caller who did not ask QueryUsageProblem first still gets an error
  // and Ask never reads a key that is not there.
  if (std::optional<QueryAnswer> problem = QueryUsageProblem(args)) return *problem;
  const QueryKind* kind = FindQueryKind(args);
  QueryAnswer answer;
  std::vector<WString> keys;
  for (std::size_t i = 1; i < args.size(); ++i) keys.push_back(FromUtf8(args[i]));
  bool usage = false;
  views.TakeLack();  // what an earlier question left
  const std::vector<std::vector<std::string>> lines = Ask(views, kind->name, keys, &usage);
  // Comes before the question of a lack: a wrong key gets the usage line, whatever the report
  // holds.
  if (usage) {
    answer.nExitCode = kExitUsage;
    answer.strError = std::string("usage: report query FILE ") + kind->name + " " + kind->keys;
    return answer;
  }
  // The lines are kept even if a lack follows, so the caller can print what the views said
  // together with the error that it cannot be relied on.
  answer.strOut = AlignedLines(lines, 0);
  // A "no" from a section the report does not hold whole is no answer.
  if (const std::optional<ReportSection> lack = views.TakeLack()) {
    answer.nExitCode = kExitFailure;
    answer.strError = "the report cannot tell: " + ToUtf8(views.GetContents().Lack(*lack));
  }
  return answer;
}

}  // namespace solvix::cli
