// The WMI family: check_wmi, whether the computer's WMI repository is
// inconsistent, and the repository verification it runs.
//
// The messages that mark an inconsistent repository are data: section "WMI"
// of Solvara.ini, each key a list of message fragments separated by ";".
#pragma once

#include <cstdint>
#include <span>

#include "engine/keyword_registry.h"
#include "engine/trouble_context.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

std::span<const KeywordDecl> WmiKeywords();

inline constexpr WStringView kWmiSection = u"WMI";
inline constexpr WStringView kWmiMessagesXp = u"IDS_WMI_REPOSITORY_INCONSISTENT_XP";
inline constexpr WStringView kWmiMessagesVista = u"IDS_WMI_REPOSITORY_INCONSISTENT_VISTA";
// The file in the scan's work folder that takes winmgmt's output.
inline constexpr WStringView kWinmgmtLogName = u"winmgmt.log";

// The fragments of one key of the settings text (the data folder's settings
// file as the run's bundle gave it), split at every ";" with empty pieces
// kept (an empty piece matches every line); an empty or missing value gives
// none.
WStringArray ReadWmiMessages(WStringView settings, WStringView key);

// Runs the running system's own repository tool and searches the log it
// writes for the configured messages: on Windows XP without service pack (and
// the 64-bit XP edition) the set-up tool of WMI (rundll32.exe with the
// set-up DLL, both from the system folder), after switching WMI logging on;
// on Vista and later "winmgmt.exe /verifyrepository" from the system folder,
// its output captured into kWinmgmtLogName in the scan's work folder.
// Waits for the tool, then `waitSeconds` more. *consistent is false only
// when a message was found. 1626 when the tool cannot be started, and when
// there is no system folder or (Vista and later) no work folder; any other
// system is not examined (0, consistent). In a verify run the XP branch
// stops before it writes the registry, removes the old log or runs the tool.
[[nodiscard]] ErrorCode VerifyWmiRepository(const CTroubleContext* context, bool* consistent,
                                            std::uint32_t waitSeconds, WStringView settings);

}  // namespace solvix
