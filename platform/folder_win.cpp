#include <windows.h>
#include <sddl.h>

#include <vector>

#include "platform/folder.h"
#include "platform/system_helpers.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

using win::W;

void Fill(const WIN32_FIND_DATAW& data, FindData* out) {
  out->m_strName = win::FromW(data.cFileName);
  out->m_dwAttributes = data.dwFileAttributes;
  out->m_nSize = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The entry itself: a link is opened as the link, never followed. Without
// FILE_SHARE_DELETE, so while the handle is open nobody can rename or remove
// the entry and put a link in its place.
win::CScopedHandle OpenEntry(const WString& path, DWORD access) {
  return win::CScopedHandle(CreateFileW(W(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Removes the entry through the handle: a file, a link (as a link) or an
// empty folder; gone once the handle closes.
bool DeleteThroughHandle(HANDLE entry, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// The names in a folder, read through its handle.
WStringArray ListFolder(HANDLE folder) {
  WStringArray names;
  std::vector<std::uint64_t> buffer(8192);  // 64 KB, aligned for the entries
  const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer.data(), bytes)) {
    kind = FileIdBothDirectoryInfo;
    const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data());
    for (;;) {
      const WString name = win::FromW(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != u"." && name != u"..") names.push_back(name);
      if (entry->NextEntryOffset == 0) break;
      entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(reinterpret_cast<const BYTE*>(entry) +
                                                             entry->NextEntryOffset);
    }
  }
  return names;
}

// The attributes of the entry the handle holds. Some systems (Wine) open what
// a link points at whatever the flags say, while the path's attributes still
// show the link: such a handle is never used to list or remove anything.
bool EntryAttributes(const WString& path, HANDLE entry, DWORD* attributes) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(entry, &info)) return false;
  const DWORD atPath = GetFileAttributesW(W(path));
  if (atPath != INVALID_FILE_ATTRIBUTES && (atPath & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  *attributes = info.dwFileAttributes;
  return true;
}

bool DeleteEntry(const WString& path) {
  const win::CScopedHandle entry =
      OpenEntry(path, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE);
  DWORD attributes = 0;
  if (!entry || !EntryAttributes(path, entry.Get(), &attributes)) return false;
  bool allDeleted = true;
  if (IsRealFolder(attributes)) {
    // The folder is held by `entry`, so the paths of its entries still lead
    // into it.
    for (const WString& name : ListFolder(entry.Get())) {
      if (!DeleteEntry(path + u"\\" + name)) allDeleted = false;
    }
  }
  return DeleteThroughHandle(entry.Get(), attributes) && allDeleted;
}

// The user this process runs as, in SDDL form.
bool CurrentUserSid(WString* sid) {
  win::CScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
  DWORD size = 0;
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return false;
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return false;
  const win::CScopedLocal keep(text);
  *sid = win::FromW(text);
  return true;
}

}  // namespace

bool DeleteFolderTree(WStringView folder) { return !folder.empty() && DeleteEntry(WString(folder)); }

ErrorCode PrivateFolderSecurityOfThisProcess(WString* sddl) {
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) return GetLastError();
  // Enabled only: in the token of a program without elevation the group is
  // there for denying alone.
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, administrators, &member)) return GetLastError();
  WString user;
  if (!member && !CurrentUserSid(&user)) return GetLastError();
  *sddl = PrivateFolderSecurity(member != FALSE, user);
  return ERROR_SUCCESS;
}

ErrorCode CreateNewPrivateFolder(WStringView path) {
  WString sddl;
  if (const ErrorCode error = PrivateFolderSecurityOfThisProcess(&sddl); error != ERROR_SUCCESS) return error;
  win::CScopedLocal descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          W(sddl), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Receive()), nullptr)) {
    return GetLastError();
  }
  // CreateDirectoryW makes nothing where any entry is, a link that leads
  // nowhere included (183).
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  const WString z(path);
  return CreateDirectoryW(W(z), &attributes) ? ERROR_SUCCESS : GetLastError();
}

bool IsRealFolderAt(WStringView path) {
  const WString z(path);
  const DWORD attributes = GetFileAttributesW(W(z));
  return attributes != INVALID_FILE_ATTRIBUTES && IsRealFolder(attributes);
}

ErrorCode MakeRealFolder(WStringView path) {
  const WString z(path);
  const DWORD attributes = GetFileAttributesW(W(z));
  if (attributes != INVALID_FILE_ATTRIBUTES && IsRealFolder(attributes)) return ERROR_SUCCESS;
  if (attributes != INVALID_FILE_ATTRIBUTES && !DeleteFolderTree(z)) return ERROR_ACCESS_DENIED;
  return CreateDirectoryW(W(z), nullptr) ? ERROR_SUCCESS : GetLastError();
}

struct CFindFile::State {
  win::CScopedFind handle;
};

CFindFile::CFindFile() = default;
CFindFile::~CFindFile() = default;

void CFindFile::Close() { m_pState.reset(); }

ErrorCode CFindFile::First(WStringView pattern, FindData* out) {
  Close();
  const WString z(pattern);
  WIN32_FIND_DATAW data{};
  auto state = std::make_unique<State>();
  state->handle.Reset(FindFirstFileW(W(z), &data));
  if (!state->handle) return GetLastError();
  Fill(data, out);
  m_pState = std::move(state);
  return ERROR_SUCCESS;
}

bool CFindFile::Next(FindData* out) {
  if (!m_pState) return false;
  WIN32_FIND_DATAW data{};
  if (!FindNextFileW(m_pState->handle.Get(), &data)) return false;
  Fill(data, out);
  return true;
}

ErrorCode GetFileStatus(WStringView path, FileStatus* out) {
  const WString z(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(W(z), GetFileExInfoStandard, &data)) return GetLastError();
  out->m_dwAttributes = data.dwFileAttributes;
  out->m_nSize = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return ERROR_SUCCESS;
}

bool IsLocalRegularFile(WStringView path) {
  const bool drivePath = path.size() > 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
                         path[1] == u':' && path[2] == u'\\';
  // A second colon names a stream of a file, or a device.
  if (!drivePath || path.find(u':', 2) != WStringView::npos) return false;
  const WString root(path.substr(0, 3));
  switch (GetDriveTypeW(W(root))) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK: break;
    default: return false;  // network drives, and drives that are not there
  }
  const WString z(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(W(z), GetFileExInfoStandard, &data)) return false;
  return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

ErrorCode CreateFolder(WStringView path) {
  const WString z(path);
  return CreateDirectoryW(W(z), nullptr) ? ERROR_SUCCESS : GetLastError();
}

ErrorCode RemoveFolder(WStringView path) {
  const WString z(path);
  return RemoveDirectoryW(W(z)) ? ERROR_SUCCESS : GetLastError();
}

ErrorCode RemoveFile(WStringView path) {
  const WString z(path);
  return DeleteFileW(W(z)) ? ERROR_SUCCESS : GetLastError();
}

ErrorCode ReplaceFileByRename(WStringView from, WStringView to) {
  const WString source(from);
  const WString target(to);
  return MoveFileExW(W(source), W(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS
                                                                                              : GetLastError();
}

ErrorCode SetFileAttributeBits(WStringView path, std::uint32_t attributes) {
  const WString z(path);
  return SetFileAttributesW(W(z), attributes) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace solvix
