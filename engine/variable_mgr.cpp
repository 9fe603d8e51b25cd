/*
 * Keeps a table of folder paths under lower-case names in percent signs and puts them into rule
 * texts. InitLive empties the table and fills it from the shell folders; SetVariable adds to it or
 * overwrites. Expand walks a text from reference to reference with NextPercentReference, looks
 * each one up and copies what lies between. Only the counter behind UniqueName is locked, not the
 * table.
 */
#include "engine/variable_mgr.h"

#include "platform/shell_folders.h"
#include "platform/system_helpers.h"

namespace solvix {

namespace {

// Rule texts write their own separator after a variable, as in "%windir%\x". A bare root such as
// "C:\" becomes "C:".
WString WithoutOneTrailingSeparator(WString path) {
  if (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  return path;
}

// The long form of a path, or the path as given when it has none (a folder
// that does not exist keeps the form the shell gave).
WString LongForm(IShellFolders& folders, const WString& path) {
  WString longPath;
  return folders.ToLongPath(path, &longPath) == kErrorSuccess ? longPath : path;
}

// On failure *out is left as it was, so callers that reuse one string must test the result before
// they store it.
bool ShellFolderPath(IShellFolders& folders, ShellFolder which, bool toLongForm, WString* out) {
  WString path;
  if (folders.GetShellFolder(which, &path) != kErrorSuccess) return false;
  path = WithoutOneTrailingSeparator(std::move(path));
  *out = toLongForm ? LongForm(folders, path) : path;
  return true;
}

// The stored key of a variable: its name between percent signs.
WString KeyOf(WStringView name) {
  WString key;
  key.reserve(name.size() + 2);
  key += u'%';
  key += name;
  key += u'%';
  return key;
}

}  // namespace

void CVariableMgr::Clear() { m_mapVariables.clear(); }

void CVariableMgr::InitLive(IShellFolders& folders) {
  Clear();
  WString path;
  if (ShellFolderPath(folders, ShellFolder::kWindows, false, &path)) {
    SetVariable(u"windir", path);
    SetVariable(u"systemroot", path);
    // The first two characters are the drive: "C:" from "C:\Windows".
    SetVariable(u"systemdrive", LongForm(folders, path.substr(0, 2)));
  }
  if (ShellFolderPath(folders, ShellFolder::kSystem, true, &path)) SetVariable(u"sysdir", path);
  if (ShellFolderPath(folders, ShellFolder::kProgramFiles, true, &path)) SetVariable(u"programfiles", path);
  if (ShellFolderPath(folders, ShellFolder::kProgramFilesCommon, true, &path)) {
    SetVariable(u"programfilescommon", path);
    SetVariable(u"commonprogramfiles", path);
  }
  if (folders.GetTempFolder(&path) == kErrorSuccess) {
    SetVariable(u"temp", LongForm(folders, WithoutOneTrailingSeparator(path)));
  }
  if (ShellFolderPath(folders, ShellFolder::kLocalAppData, true, &path)) SetVariable(u"localappdata", path);
  if (ShellFolderPath(folders, ShellFolder::kAppData, true, &path)) SetVariable(u"appdata", path);
  if (ShellFolderPath(folders, ShellFolder::kProfile, true, &path)) {
    SetVariable(u"home", path);
    SetVariable(u"homepath", path);
    // Built from the profile path, so it is set even when no such folder exists.
    SetVariable(u"appdatalocallow", path + u"\\AppData\\LocalLow");
  }
  if (ShellFolderPath(folders, ShellFolder::kDesktop, true, &path)) SetVariable(u"desktop", path);
  if (ShellFolderPath(folders, ShellFolder::kPersonal, true, &path)) SetVariable(u"mydocuments", path);
}

bool CVariableMgr::SetVariable(WStringView name, WStringView value) {
  m_mapVariables[KeyOf(name)] = WString(value);
  return true;
}

bool CVariableMgr::GetVariable(WStringView name, WString* value) const {
  const auto it = m_mapVariables.find(KeyOf(name));
  if (it == m_mapVariables.end()) return false;
  *value = it->second;
  return true;
}

WString CVariableMgr::UniqueName() {
  std::uint32_t counter = 0;
  {
    // The lock gives concurrent callers different counts; the tick count needs no lock.
    std::lock_guard<std::mutex> lock(m_csUniqueName);
    counter = ++m_nUniqueCounter;
  }
  return Format(u"%08x%08x", counter, TickCount());
}

// For "a%b%c" from 0, *open is 1 and *close is 3. True can still come with *close at npos, so
// callers test that too.
bool NextPercentReference(WStringView text, std::size_t from, std::size_t* open, std::size_t* close) {
  *open = text.find(u'%', from);
  if (*open == WStringView::npos) return false;
  *close = text.find(u'%', *open + 1);
  return true;
}

bool CVariableMgr::Expand(WStringView product, WStringView text, WString* result) {
  // Cleared before the text is read, so `text` must not be a view of *result.
  result->clear();
  WString out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t open = 0;
    std::size_t close = 0;
    if (!NextPercentReference(text, pos, &open, &close)) {
      out.append(text.substr(pos));
      *result = std::move(out);
      return true;
    }
    if (close == WStringView::npos) return false;
    out.append(text.substr(pos, open - pos));
    // An empty reference: "50%%" gives "50%".
    if (close == open + 1) {
      out += u'%';
      pos = close + 1;
      continue;
    }
    const WString reference = ToLower(text.substr(open, close - open + 1));
    // Without a product, "%installpath%" falls through to the plain lookup below.
    if (!product.empty() && reference == u"%installpath%") {
      WString value;
      if (GetVariable(u"installpath_" + WString(product), &value)) out += value;
    } else if (reference == u"%any_name%") {
      out += UniqueName();
    } else {
      const auto it = m_mapVariables.find(reference);
      out += it == m_mapVariables.end() ? reference : it->second;
    }
    // Goes on behind the closing sign in the source text, so percent signs inside an inserted
    // value are not expanded again.
    pos = close + 1;
  }
}

}  // namespace solvix
