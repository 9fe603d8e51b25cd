/*
 * Downloads a file by trying one way after another until one works. DownloadFile cleans up the
 * path and URL, clears the target, then sends HttpGetToFile through the access types in the order
 * AccessOrder derives from the registry setting. All those attempts share one open file handle,
 * which is emptied before each and passed to the caller on success. Only when they all fail, or
 * the file cannot be opened, does the URL moniker get its turn.
 */
#include "platform/download.h"
#include "platform/file.h"
#include "platform/folder.h"

namespace solvix {

namespace {

constexpr std::uint32_t kStatusOk = 200;
constexpr std::uint32_t kStatusNotFound = 404;
constexpr std::uint32_t kReadPieceBytes = 255;
constexpr WStringView kDownloaderAgent = u"HttpApp/1.0";
constexpr std::size_t kProxyChars = 260;  // 259 characters and the terminating zero

// Makes a folder and every missing parent: a creation that fails because the
// parent is missing makes the parent first and tries once more.
bool MakeFolderWithParents(WStringView folder) {
  WString path(folder);
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  // A path that was empty or only backslashes has nothing to create.
  if (path.empty()) return false;
  ErrorCode err = CreateFolder(path);
  if (err == kErrorSuccess || err == kErrorAlreadyExists) return true;
  if (err != kErrorFileNotFound && err != kErrorPathNotFound) return false;
  // For "C:\a\b" the cut is at 4, so "C:\a" is made first, by the same steps, and then "C:\a\b" is
  // tried again.
  const std::size_t cut = path.rfind(u'\\');
  if (cut == WString::npos || cut == 0) return false;
  if (!MakeFolderWithParents(WStringView(path).substr(0, cut))) return false;
  err = CreateFolder(path);
  return err == kErrorSuccess || err == kErrorAlreadyExists;
}

}  // namespace

WString CFileDownloader::NormalizeLocalPath(WStringView path) {
  // "C:\a\.\b/./c/d" becomes "C:\a\b\c\d".
  WString result = ReplaceAll(path, u"\\.\\", u"\\");
  result = ReplaceAll(result, u"/./", u"\\");
  return ReplaceAll(result, u"/", u"\\");
}

WString CFileDownloader::NormalizeUrl(WStringView url) {
  WString result = ReplaceAll(url, u"\\.\\", u"/");
  result = ReplaceAll(result, u"/./", u"/");
  return ReplaceAll(result, u"\\", u"/");
}

std::array<std::uint32_t, 3> CFileDownloader::AccessOrder(std::uint32_t configured) {
  // Each order holds all three types, the configured one first; any value other than 1 or 3 gets
  // the last order.
  if (configured == kAccessDirect) return {kAccessDirect, kAccessProxy, kAccessPreconfig};
  if (configured == kAccessProxy) return {kAccessProxy, kAccessDirect, kAccessPreconfig};
  return {kAccessPreconfig, kAccessDirect, kAccessProxy};
}

std::uint32_t CFileDownloader::GetProxySettings(WString* proxy) {
  proxy->clear();
  std::unique_ptr<IRegistryKey> key;
  if (m_registry.OpenKey(RegistryRoot::kCurrentUser, kProductSettingsKey, kKeyRead, &key) != kErrorSuccess) {
    return kAccessDirect;
  }
  std::uint32_t accessType = kAccessDirect;
  if (ReadRegistryDword(*key, u"InternetAccessType", &accessType) != kErrorSuccess) accessType = kAccessDirect;
  // Read for type 3 alone; otherwise the list stays empty, as cleared above.
  if (accessType == kAccessProxy) ReadRegistryText(*key, u"ProxyServer", kProxyChars, proxy);
  return accessType;
}

bool CFileDownloader::HttpGetToFile(CFile& file, WStringView url, std::uint32_t accessType, WStringView proxy,
                                    std::uint32_t* status) {
  *status = 0;
  UrlParts parts;
  if (!SplitUrl(url, &parts)) return false;
  std::unique_ptr<IInternetSession> session;
  if (m_internet.OpenSession(kDownloaderAgent, accessType, proxy, &session) != kErrorSuccess) return false;
  std::unique_ptr<IInternetConnection> connection;
  if (session->Connect(parts.m_strServer, parts.m_nPort, &connection) != kErrorSuccess) return false;
  // Keeps the cache out of it, so that the file comes from the server and no copy is stored.
  std::uint32_t flags = kRequestReload | kRequestNoCacheWrite | kRequestPragmaNoCache;
  // WinInet speaks TLS only when asked: an https URL on any port, and any
  // URL on the https port.
  if (parts.m_eScheme == UrlScheme::kHttps || parts.m_nPort == kDefaultHttpsPort) flags |= kRequestSecure;
  std::unique_ptr<IInternetRequest> request;
  if (connection->OpenRequest(parts.m_strObject, flags, &request) != kErrorSuccess) return false;
  if (request->Send() != kErrorSuccess) return false;
  std::uint32_t code = 0;
  if (request->QueryStatusCode(&code) != kErrorSuccess) return false;
  *status = code;
  if (code != kStatusOk) return false;

  char piece[kReadPieceBytes];
  for (;;) {
    std::uint32_t read = 0;
    if (request->Read(piece, sizeof piece, &read) != kErrorSuccess) return false;
    // A successful read of zero bytes marks the end of the body. An earlier failure leaves a
    // partial file, which DownloadFile cuts to zero before the next attempt.
    if (read == 0) return true;
    if (file.Write(piece, read) != kErrorSuccess) return false;
  }
}

bool CFileDownloader::DownloadFile(WStringView localPath, WStringView url, int rounds, CFile* file) {
  const WString path = NormalizeLocalPath(localPath);
  const WString address = NormalizeUrl(url);

  // A read-only file could not be deleted on Windows. Results are ignored here, as there may be no
  // old file, and a folder that cannot be made shows up when the file is opened.
  SetFileAttributeBits(path, kFileAttributeNormal);
  RemoveFile(path);
  const std::size_t cut = path.rfind(u'\\');
  if (cut != WString::npos) MakeFolderWithParents(WStringView(path).substr(0, cut));

  WString proxy;
  const std::uint32_t configured = GetProxySettings(&proxy);
  const std::array<std::uint32_t, 3> order = AccessOrder(configured);
  // One handle writes every attempt and is handed out: nobody else may write
  // to the file or remove it meanwhile.
  CFile written;
  if (written.Open(path, FileAccess::kReadWrite, FileDisposition::kCreateAlways, kShareRead) == kErrorSuccess) {
    for (int round = 0; round < rounds; ++round) {
      for (const std::uint32_t accessType : order) {
        // Starts each attempt with an empty file, so a short answer cannot keep the tail of a
        // longer one before it.
        if (written.SetLength(0) != kErrorSuccess || written.Seek(0, SeekOrigin::kBegin) != kErrorSuccess) break;
        std::uint32_t status = 0;
        if (HttpGetToFile(written, address, accessType,
                          accessType == kAccessProxy ? WStringView(proxy) : WStringView(), &status) &&
            written.Seek(0, SeekOrigin::kBegin) == kErrorSuccess) {
          *file = std::move(written);
          return true;
        }
        // The server has answered that the file is not there, so the other access types are
        // skipped; the next round still runs. With two rounds, a 404 each time costs two requests
        // instead of six.
        if (status == kStatusNotFound) break;
      }
    }
    // Nothing of a failed download stays for the moniker to find.
    written.Close();
    // The handle shares only reading, so on Windows the file can be removed only once it is
    // closed.
    RemoveFile(path);
  }

  for (int round = 0; round < rounds; ++round) {
    // A download counts only if the file can then be opened for the caller; otherwise the next
    // round fetches it again.
    if (!m_internet.UrlmonDownload(address, path) ||
        file->Open(path, FileAccess::kRead, FileDisposition::kOpenExisting, kShareRead) != kErrorSuccess) {
      continue;
    }
    std::unique_ptr<IRegistryKey> key;
    if (m_registry.CreateKey(RegistryRoot::kCurrentUser, kProductSettingsKey, kKeyRead | kKeyWrite, &key) ==
        kErrorSuccess) {
      // The number 1 as four little-endian bytes. The length is given because the view would
      // otherwise stop at the first zero byte.
      key->SetValue(u"DownloadFileByUrlmon", kRegDword, std::string_view("\x01\x00\x00\x00", 4));
    }
    return true;
  }
  return false;
}

}  // namespace solvix
