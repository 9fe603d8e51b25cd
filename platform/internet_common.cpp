/*
 * Splits an http or https address into scheme, port, server and object. SplitUrl works on a tidied
 * copy: TakeScheme strips the prefix and presets the default port, then ParsePort may replace that
 * port. The parts gather in a local structure, so the caller's one changes only when the whole
 * address was accepted.
 */
#include "platform/internet.h"

namespace solvix {

namespace {

// The scheme and its default port, matched with the letters A-Z folded.
bool TakeScheme(WStringView* rest, UrlParts* parts) {
  static constexpr struct {
    WStringView prefix;
    UrlScheme scheme;
    std::uint16_t port;
  } kSchemes[] = {
      {u"http://", UrlScheme::kHttp, kDefaultHttpPort},
      {u"https://", UrlScheme::kHttps, kDefaultHttpsPort},
  };
  for (const auto& entry : kSchemes) {
    if (rest->size() >= entry.prefix.size() && EqualsNoCase(rest->substr(0, entry.prefix.size()), entry.prefix)) {
      parts->m_eScheme = entry.scheme;
      parts->m_nPort = entry.port;
      rest->remove_prefix(entry.prefix.size());
      return true;
    }
  }
  return false;
}

bool ParsePort(WStringView text, std::uint16_t* port) {
  // Five digits reach 99999 at most, so the 32-bit sum cannot overflow before the range check
  // below.
  if (text.empty() || text.size() > 5) return false;
  std::uint32_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - u'0');
  }
  if (value == 0 || value > 65535) return false;
  *port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

bool SplitUrl(WStringView url, UrlParts* parts) {
  // The views below point into this copy, so it must outlive them. Backslashes turn into slashes
  // everywhere, in the query too.
  const WString address = ReplaceAll(Trim(url), u"\\", u"/");
  WStringView rest(address);
  UrlParts split;
  if (!TakeScheme(&rest, &split)) return false;
  const std::size_t objectStart = rest.find_first_of(u"/?#");
  WStringView authority = rest.substr(0, objectStart);
  // Only the part before the first slash, question mark or hash is searched, so an @ in the path
  // or query is accepted.
  if (authority.find(u'@') != WStringView::npos) return false;
  const std::size_t colon = authority.rfind(u':');
  if (colon != WStringView::npos) {
    // A colon with nothing after it fails here, because ParsePort refuses empty text; the default
    // port stands only when there is no colon.
    if (!ParsePort(authority.substr(colon + 1), &split.m_nPort)) return false;
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return false;
  split.m_strServer = WString(authority);
  if (objectStart != WStringView::npos) {
    WStringView object = rest.substr(objectStart);
    const std::size_t fragment = object.find(u'#');
    object = object.substr(0, fragment);
    split.m_strObject = WString(object);
    // An object that starts with a query, or that was only a fragment and is now empty, still
    // needs the leading slash.
    if (split.m_strObject.empty() || split.m_strObject.front() != u'/') split.m_strObject.insert(0, u"/");
  } else {
    split.m_strObject = u"/";
  }
  *parts = std::move(split);
  return true;
}

}  // namespace solvix
