// The two web probes behind the network keywords, over the system's HTTP
// client (platform/internet.h). Each probe makes and closes its own session.
#pragma once

#include "platform/errors.h"
#include "platform/internet.h"
#include "text/text.h"

namespace solvix {

// The headers every probe request carries.
inline constexpr WStringView kProbeAcceptHeader =
    u"Accept: audio/x-aiff, audio/basic, audio/midi, audio/mpeg, audio/wav, image/jpeg, image/gif, image/jpg, "
    u"image/png, image/mng, image/bmp, text/plain, text/html, text/htm\r\n";
inline constexpr WStringView kProbeAgentHeader = u"User-Agent: Solvix/1.0\r\n";
// The session's own agent name: the program's name.
inline constexpr WStringView kProbeSessionAgent = u"Solvix";

inline constexpr std::uint32_t kProbeConnectTimeoutMs = 30000;
inline constexpr std::uint32_t kProbeConnectBackOffMs = 1000;
inline constexpr std::uint32_t kProbeConnectRetries = 1;

// GETs the URL once; *connected is true when the answer is 200. A request
// that fails anywhere (no session, no connection, a host that does not
// resolve, nothing sent) is not connected. 1241 when the URL does not split,
// with *connected untouched.
[[nodiscard]] ErrorCode ProbeConnect(IInternet& internet, WStringView url, bool* connected);

// GETs the URL and follows one redirection (301, 302, 303) by its
// "Location:" header; *cannotDownload is true when the request fails, the
// redirection names no place that splits as a URL, or the final answer is 200
// with an empty body. A final answer other than 200 is not a failed download.
// 1241 when the URL does not split, with *cannotDownload untouched.
[[nodiscard]] ErrorCode ProbeDownload(IInternet& internet, WStringView url, bool* cannotDownload);

// The value of the "Location:" header line of raw answer headers (lines
// ending in "\r\n"; the name matched with A-Z folded), blanks and the line
// end trimmed. False when no line names it.
bool FindLocationHeader(WStringView rawHeaders, WString* location);

}  // namespace solvix
