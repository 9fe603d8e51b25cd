// The troubles of the bundled rules that only a scan of the computer itself
// can show true: each names the state that makes it true, the healthy state
// that leaves it false, and the Wine test that makes both. The native walk of
// every bundled trouble (tests/cli/bundled_troubles_test.cpp) holds each
// trouble to a row here or to a report case of its own; the Wine test walks
// the rows that name it and makes each state.
#pragma once

#include <span>

namespace solvix::testing {

struct LiveTroubleRow {
  const char* id;
  const char* trueState;
  const char* falseState;
  // "Suite.Name" of the Wine test that makes both states, or nullptr when no
  // state a test may make here shows the trouble true (`whyNoWineCase` says why).
  const char* wineCase;
  const char* whyNoWineCase;
  // The keyword a report scan cannot run (the trouble is not judged there),
  // or nullptr when a report scan judges the trouble and finds it false.
  const char* reportKeyword;
};

inline constexpr char kLiveTroublesCase[] = "BundledTroublesWin.EachLiveTroubleIsListedInItsStateAndNotWhenHealthy";
// The healthy machine's own test: a loopback proxy answers for the update
// server over TLS, trusted and then no longer trusted.
inline constexpr char kHealthyCase[] = "BundledRulesWin.AHealthyComputerWithVaultlineListsNoTroubleOfItsOwn";
inline constexpr char kTempFolderCase[] =
    "BundledRulesWin.TheTemporaryFolderTroubleIsListedExactlyWhenTheFolderIsNotValid";

// The scan's process alone on a clock of its own: the machine's clock is
// not the test's to set.
inline constexpr char kDateCase[] = "BundledTroublesWin.TheDateTroubleIsListedOnAClockOutsideItsYears";

inline constexpr LiveTroubleRow kLiveTroubles[] = {
    {"VL-6001", "a Layers value sets a compatibility mode for a listed program (bankjet.exe)",
     "no Layers value names a listed program", kLiveTroublesCase, nullptr, "check_compatibility_list_and"},
    {"VL-4001", "the proxy the system is set to no longer answers (nothing listens on its port)",
     "the update list is downloaded through the proxy", kLiveTroublesCase, nullptr,
     "can_not_download_http_file_and"},
    {"VL-4002", "the clock is more than 5 minutes off the time server",
     "the clock agrees with the time server", nullptr,
     "the time server is a name no test may resolve to a peer of its own (only 127.0.0.1 peers; SNTP's port "
     "123 is not the test's to take)",
     "check_datetime_and"},
    {"VL-4003", "the date is before 2020 or after 2037", "the date lies between 2020 and 2037",
     kDateCase, nullptr, "check_systemtime_or"},
    {"VL-1002", "the VlxSvc service is disabled", "VlxSvc starts automatically", kLiveTroublesCase, nullptr,
     "is_service_starttype_and"},
    {"VL-1005", "the VlxSvc service starts on demand", "VlxSvc starts automatically", kLiveTroublesCase, nullptr,
     "is_service_starttype_and"},
    {"VL-3203", "no file can be made in %ProgramFiles%\\Quorin\\Vaultline\\Update (a file stands in its place)",
     "the Update folder takes files", kLiveTroublesCase, nullptr, "can_not_create_file_and"},
    {"VL-3204", "the policy file cannot be downloaded over HTTPS", "the policy file downloads with a valid signature",
     kHealthyCase, nullptr, "check_policy_file_and"},
    {"VL-3205", "the filter driver vlxflt.sys is an image linked before 2010 (time stamp below 4B3D3B00)",
     "a driver linked later", kLiveTroublesCase, nullptr, "compare_file_timestamp_and"},
    {"VL-3206", "ShellGuard.dll in the system folder describes itself as ShellGuard",
     "no ShellGuard.dll in the system folder", kLiveTroublesCase, nullptr, "exist_file_description_and"},
    {"VL-6005", "the engine module lacks the export VlxEngineStartEx", "the engine module exports it",
     kLiveTroublesCase, nullptr, "not_exist_api_and"},
    {"VL-6002", "PNP_TDI loads the network filter driver (KMonTDLH's tag) before TDX (the scan drops it there)",
     "the driver's tag right after TDX's", kLiveTroublesCase, nullptr, "check_tdi_and"},
    {"VL-5001", "Windows reports a release before Windows 7 (Wine set to Windows XP for solvix-cli.exe)",
     "Windows 10 (the prefix's own release)", kLiveTroublesCase, nullptr, "check_os_and"},
    {"VL-3305",
     "VlxSvc.exe runs and no program can be put and started at the probe's path in the Update folder (a folder "
     "stands there; Wine applies no software restriction policy)",
     "VlxSvc.exe runs and the probe runs there", kLiveTroublesCase, nullptr, "can_not_execute_and"},
    {"VL-3102", "the Vaultline key is there and no Run value names \"Vaultline Tray\"",
     "the Run value \"Vaultline Tray\" is set", kLiveTroublesCase, nullptr, "check_start_type_and"},
    {"VL-3103", "the Personal shell folder names a missing folder", "the prefix's own Personal and Desktop folders",
     kLiveTroublesCase, nullptr, "check_special_folder_or"},
    {"VL-3104", "a Run value \"SecurityAlertCenter\" of the user (the scan removes it)", "no such Run value",
     kLiveTroublesCase, nullptr, "is_exist_remove_regvalue_or"},
    {"VL-3106", "a ContextMenuHandlers subkey named viruswall under HKCR\\*\\shellex",
     "no such subkey", kLiveTroublesCase, nullptr, "find_regkey_and"},
    {"VL-3107", "no HKLM\\SYSTEM\\CurrentControlSet\\Services\\VlxSvc key", "the VlxSvc service is registered",
     kLiveTroublesCase, nullptr, "not_exist_regkey_and"},
    {"VL-3108", "the Vaultline key without its ProductVersion value", "ProductVersion is set", kLiveTroublesCase,
     nullptr, "not_exist_regvalue_and"},
    {"VL-3303", "a program runs from the temporary folder", "no program runs from it", kLiveTroublesCase, nullptr,
     nullptr},
    {"CM-3001", "TMP and TEMP name a missing folder or a file", "they name a folder that takes files",
     kTempFolderCase, nullptr, "not_exist_file_or"},
    {"CM-3003", "the clock is more than 10 minutes off the time server", "the clock agrees with the time server",
     nullptr, "as VL-4002: the time server cannot be a peer of the test's own", "check_datetime_and"},
    {"VL-2001", "the update server cannot be reached over HTTPS (the machine does not trust its certificate)",
     "it answers over HTTPS", kHealthyCase, nullptr, "can_not_connect_url_and"},
};

inline std::span<const LiveTroubleRow> LiveTroubleRows() { return kLiveTroubles; }

}  // namespace solvix::testing
