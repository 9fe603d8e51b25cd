// How a URL splits into scheme, server, port and object, for the downloader
// and the web checks alike.
#include <gtest/gtest.h>

#include "platform/internet.h"

namespace solvix {
namespace {

// Each row pairs an address with the parts it must give. A missing port takes the default of the
// scheme, 80 or 443, and a missing object becomes "/". A query straight after the server gets a
// slash in front, so "?q=1" is "/?q=1". The fragment "#top" is cut off, backslashes become
// slashes, and the blanks and line ends around the address are dropped.
TEST(SplitUrl, SplitsHttpAndHttpsAddresses) {
  struct Case {
    const char16_t* url;
    UrlScheme scheme;
    const char16_t* server;
    std::uint16_t port;
    const char16_t* object;
  };
  const Case cases[] = {
      {u"http://update.vaultline.example/vl/ver.ini", UrlScheme::kHttp, u"update.vaultline.example", 80,
       u"/vl/ver.ini"},
      {u"HTTPS://Update.Example", UrlScheme::kHttps, u"Update.Example", 443, u"/"},
      {u"http://127.0.0.1:8080", UrlScheme::kHttp, u"127.0.0.1", 8080, u"/"},
      {u"https://h.example:8443/a/b?x=1&y=2#top", UrlScheme::kHttps, u"h.example", 8443, u"/a/b?x=1&y=2"},
      {u"http://h.example?q=1", UrlScheme::kHttp, u"h.example", 80, u"/?q=1"},
      {u"http:\\\\h.example\\dir\\f.cab", UrlScheme::kHttp, u"h.example", 80, u"/dir/f.cab"},
      {u"  http://h.example/x\r\n", UrlScheme::kHttp, u"h.example", 80, u"/x"},
      {u"http://h.example:65535/", UrlScheme::kHttp, u"h.example", 65535, u"/"},
  };
  for (const Case& c : cases) {
    UrlParts parts;
    ASSERT_TRUE(SplitUrl(c.url, &parts)) << ToUtf8(c.url);
    EXPECT_EQ(parts.m_eScheme, c.scheme) << ToUtf8(c.url);
    EXPECT_EQ(parts.m_strServer, c.server) << ToUtf8(c.url);
    EXPECT_EQ(parts.m_nPort, c.port) << ToUtf8(c.url);
    EXPECT_EQ(parts.m_strObject, c.object) << ToUtf8(c.url);
  }
}

TEST(SplitUrl, RefusesWhatNamesNoServerPortAndObject) {
  // The ports 0 and 65536 lie just outside the accepted range, whose upper end 65535 passes in the
  // test above.
  for (const char16_t* url : {u"", u"update.vaultline.example/vl/ver.ini", u"http://", u"http:///x", u"http://:80/x",
                              u"ftp://h.example/f", u"file:///C:/x", u"http://h.example:0/", u"http://h.example:65536/",
                              u"http://h.example:80x/", u"http://h.example:/", u"http://user:pw@h.example/",
                              u"mailto:a@b.example"}) {
    UrlParts parts;
    parts.m_strServer = u"untouched";
    EXPECT_FALSE(SplitUrl(url, &parts)) << ToUtf8(url);
    EXPECT_EQ(parts.m_strServer, u"untouched") << ToUtf8(url);
  }
}

}  // namespace
}  // namespace solvix
