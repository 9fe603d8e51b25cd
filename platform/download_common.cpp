#include "platform/download.h"
#include "platform/folder.h"

namespace solvix {

namespace {

constexpr std::uint32_t kStatusNotFound = 404;
constexpr std::size_t kProxyChars = 260;  // 259 characters and the terminating zero

// Makes a folder and every missing parent: a creation that fails because the
// parent is missing makes the parent first and tries once more.
bool MakeFolderWithParents(WStringView folder) {
  WString path(folder);
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  if (path.empty()) return false;
  ErrorCode err = CreateFolder(path);
  if (err == kErrorSuccess || err == kErrorAlreadyExists) return true;
  if (err != kErrorFileNotFound && err != kErrorPathNotFound) return false;
  const std::size_t cut = path.rfind(u'\\');
  if (cut == WString::npos || cut == 0) return false;
  if (!MakeFolderWithParents(WStringView(path).substr(0, cut))) return false;
  err = CreateFolder(path);
  return err == kErrorSuccess || err == kErrorAlreadyExists;
}

}  // namespace

WString CFileDownloader::NormalizeLocalPath(WStringView path) {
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
  if (accessType == kAccessProxy) ReadRegistryText(*key, u"ProxyServer", kProxyChars, proxy);
  return accessType;
}

bool CFileDownloader::DownloadFile(WStringView localPath, WStringView url, int rounds) {
  const WString path = NormalizeLocalPath(localPath);
  const WString address = NormalizeUrl(url);

  SetFileAttributeBits(path, kFileAttributeNormal);
  RemoveFile(path);
  const std::size_t cut = path.rfind(u'\\');
  if (cut != WString::npos) MakeFolderWithParents(WStringView(path).substr(0, cut));

  WString proxy;
  const std::uint32_t configured = GetProxySettings(&proxy);
  const std::array<std::uint32_t, 3> order = AccessOrder(configured);
  for (int round = 0; round < rounds; ++round) {
    for (const std::uint32_t accessType : order) {
      std::uint32_t status = 0;
      if (m_transport.HttpGetToFile(path, address, accessType, accessType == kAccessProxy ? WStringView(proxy) : WStringView(),
                                    &status)) {
        return true;
      }
      if (status == kStatusNotFound) break;
    }
  }

  for (int round = 0; round < rounds; ++round) {
    if (!m_transport.UrlmonDownload(address, path)) continue;
    std::unique_ptr<IRegistryKey> key;
    if (m_registry.CreateKey(RegistryRoot::kCurrentUser, kProductSettingsKey, kKeyRead | kKeyWrite, &key) ==
        kErrorSuccess) {
      key->SetValue(u"DownloadFileByUrlmon", kRegDword, std::string_view("\x01\x00\x00\x00", 4));
    }
    return true;
  }
  return false;
}

}  // namespace solvix
