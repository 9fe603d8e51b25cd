/*
 * Reads the processes and modules of a report and answers whether one was running or loaded. Read
 * moves through a tree of processes with their modules, then tables of processes and of modules,
 * and fills maps keyed by full path and by file name. The lookups try the path first and mostly
 * fall back to the name, so they depend on Read having lower-cased the tree's texts.
 */
#include "report/sections/processes.h"

#include <algorithm>

namespace solvix {

// m_mapByName holds pointers to the rows of m_mapByPath, so the two are emptied together.
void CProcessSection::Clear() {
  m_mapByPath.Clear();
  m_mapByName.Clear();
  m_mapModulesByPath.Clear();
  m_mapLoadedByProcessPath.Clear();
  m_mapLoadedByProcessName.Clear();
  m_processColumns.Clear();
  m_moduleColumns.Clear();
}

ErrorCode CProcessSection::Read(CSectionReading& in, CReportText& reader) {
  // The section opens with the tree, which has no label; an empty line ends a part, and a label
  // with a rule line under it starts the next.
  enum class Mode { kTree, kProcesses, kModules, kNone } mode = Mode::kTree;
  ModuleList* pathList = nullptr;
  ModuleList* nameList = nullptr;
  WStringView line;
  WString previous;
  WString path;
  if (!in.ReadLine(reader, &line)) return kErrorSuccess;
  while (in.ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      mode = Mode::kNone;
      continue;
    }
    if (IsRuleLine(line)) {
      // The label is the line before the rule. Under a line that is neither label the mode stays
      // as it was.
      const std::int32_t id = in.LookupLabel(ToLower(previous));
      if (id == IDS_INFO_PROCESS) mode = Mode::kProcesses;
      if (id == IDS_INFO_MODULE) mode = Mode::kModules;
    } else if (mode == Mode::kTree) {
      if (!IsControlLine(line)) {
        if (line[0] == u'+') {
          // The first two characters mark a process: "+ C:\A.exe" is keyed as "c:\a.exe". The min
          // keeps a lone "+" from cutting past the line's end.
          LowerWithout(line.substr(std::min<std::size_t>(2, line.size())), u" (stealth)", &path);
          pathList = m_mapLoadedByProcessPath.TryAdd(path, {}).first;
          // Processes of the same file name in different folders have a path list each but share
          // this one.
          nameList = m_mapLoadedByProcessName.TryAdd(PathFileName(path), {}).first;
        } else if (pathList) {
          // Module lines belong to the last "+" line; those before the first one are dropped.
          LowerWithout(Trim(line), u" (stealth)", &path);
          pathList->push_back(m_mapLoadedByProcessPath.StoreText(path));
          nameList->push_back(m_mapLoadedByProcessName.StoreText(PathFileName(path)));
        }
      }
    } else if (mode == Mode::kProcesses) {
      if (IsControlLine(line)) {
        in.ReadColumns(line, &m_processColumns);
      } else {
        // The name column of a process row holds its image path.
        const CReportRow probe(line, m_processColumns.Size());
        path.assign(m_processColumns.Column(probe, IDS_COL_NAME));
        MakeLower(path);
        if (const CReportRow* row = in.AddRow(reader, m_mapByPath, {}, path, probe)) {
          // The name is cut from the key the path map stored, not from path, which the next row
          // overwrites.
          const TextKeyHead name = TextKeyHead::Of(in.HashKey(), PathFileName(m_mapByPath.LastTail()));
          m_mapByName.TryAdd(name, {}, row);
        }
      }
    } else if (mode == Mode::kNone) {
      // Between the parts only the label of the next one is read.
      const std::int32_t id = in.LookupLabel(ToLower(line));
      if (id != IDS_INFO_PROCESS && id != IDS_INFO_MODULE) in.Skipped(line);
    } else if (mode == Mode::kModules) {
      if (IsControlLine(line)) {
        in.ReadColumns(line, &m_moduleColumns);
      } else {
        // Path and name are the row's own text: the tables ignore case.
        m_mapModulesByPath.Add({}, line, reader.KeepText(line),
                               CSealedRows::Shape{m_moduleColumns.Size(), m_moduleColumns.Pos(IDS_COL_PATH),
                                                  m_moduleColumns.Pos(IDS_COL_NAME)});
      }
    }
    previous.assign(line);
  }
  return kErrorSuccess;
}

void CProcessSection::Each(const ShownRowFn& onRow) const {
  EachRowOf(u"processes", m_mapByPath, m_processColumns, onRow);
  EachRowOf(u"modules", m_mapModulesByPath, m_moduleColumns, onRow);
  ShownRow shown{u"loaded", {}, {}};
  for (const auto& entry : m_mapLoadedByProcessPath.Entries()) {
    shown.strKey = entry.Key();
    for (const WStringView module : entry.value) {
      shown.fields.clear();
      shown.Add(u"module", module);
      onRow(shown);
    }
  }
}

CFoundRow CProcessSection::FindProcess(WStringView lowerPath) const {
  const CReportRow* row = m_mapByPath.Find(lowerPath);
  return row ? CFoundRow(*row) : CFoundRow();
}

CFoundRow CProcessSection::FindProcessByName(WStringView name) const {
  const CReportRow* const* row = m_mapByName.Find(name);
  return row ? CFoundRow(**row) : CFoundRow();
}

// A process of the same file name in another folder also counts.
bool CProcessSection::Exists(WStringView path) const {
  const WString lower = ToLower(path);
  return m_mapByPath.Find(lower) || m_mapByName.Find(PathFileName(lower));
}

bool CProcessSection::ExistsRunUnder(WStringView folder) const {
  const WString prefix = TrimRightChars(ToLower(folder), u"\\");
  for (const auto& entry : m_mapByPath.Entries()) {
    if (entry.KeyStartsWithNoCase(prefix)) return true;
  }
  return false;
}

bool CProcessSection::ExistsModuleIn(WStringView process, WStringView module) const {
  const WString processPath = ToLower(process);
  const WString modulePath = ToLower(module);
  const WStringView processName = PathFileName(processPath);
  const WStringView moduleName = PathFileName(modulePath);
  // "*" stands for whichever process: the module table is asked instead of the lists of single
  // processes.
  if (processPath == u"*") {
    return m_mapModulesByPath.Find(modulePath) || m_mapModulesByPath.FindByName(moduleName);
  }
  // Once the process path is known its list decides alone, by the module's full path; names are
  // compared only for an unknown process path.
  if (const ModuleList* list = m_mapLoadedByProcessPath.Find(processPath)) {
    // Module texts are stored lower-cased, so plain comparison is enough.
    return std::find(list->begin(), list->end(), WStringView(modulePath)) != list->end();
  }
  if (const ModuleList* list = m_mapLoadedByProcessName.Find(processName)) {
    return std::find(list->begin(), list->end(), moduleName) != list->end();
  }
  return false;
}

// Derived from where kernel32.dll was loaded: "C:\Windows\System32\kernel32.dll" gives
// "c:\windows\system32". Empty when the module is not listed or its path has no backslash.
WString CProcessSection::SystemFolder() const {
  const CFoundRow row = m_mapModulesByPath.FindByName(u"kernel32.dll");
  if (!row) return {};
  WString path(m_moduleColumns.Column(*row, IDS_COL_PATH));
  MakeLower(path);
  const std::size_t pos = path.rfind(u'\\');
  return pos == WString::npos ? WString() : path.substr(0, pos);
}

}  // namespace solvix
