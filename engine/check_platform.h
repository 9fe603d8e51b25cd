// The computer as the checks and the engine reach it: one narrow interface
// per area, and the snapshots a live scan takes of it, held by their real
// types (the engine only passes those on).
//
// The program builds the computer's own set once (CComputer); tests build a
// set of stand-ins. Either is attached to a run's environment with
// AttachPlatform (both in checks/computer.h), the one way handlers and the
// scan job find it.
#pragma once

#include "platform/check_marker.h"
#include "platform/clock.h"
#include "platform/download.h"
#include "platform/file_info.h"
#include "platform/file_system.h"
#include "platform/kernel_objects.h"
#include "platform/module_exports.h"
#include "platform/name_lookup.h"
#include "platform/internet.h"
#include "platform/os_version.h"
#include "platform/redirector.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/shell_folders.h"
#include "platform/system_helpers.h"
#include "platform/trust.h"
#include "platform/udp.h"

namespace solvix {

class CEventLogMgr;
class CProcessMgr;

// What is in a file is read through CFile and the streams; the file
// system's names (what is at a path, listing, removing, making folders)
// through m_pFiles.
struct CCheckPlatform {
  IFileSystem* m_pFiles = nullptr;
  IRegistry* m_pRegistry = nullptr;
  IFileVersionSource* m_pVersions = nullptr;
  IFileTrust* m_pTrust = nullptr;
  IFileDownloader* m_pDownloader = nullptr;
  ICheckMarker* m_pCheckMarker = nullptr;
  IOsInformation* m_pOs = nullptr;
  IServiceControl* m_pServices = nullptr;
  IClock* m_pClock = nullptr;
  IModuleExports* m_pModules = nullptr;
  IKernelObjects* m_pKernelObjects = nullptr;
  INameLookup* m_pNameLookup = nullptr;
  IInternet* m_pInternet = nullptr;
  IUdpNetwork* m_pUdp = nullptr;
  IToolRunner* m_pTools = nullptr;  // the system's console tools (WMI)
  // The folders the rule variables name (also the engine's: the live
  // variables, the scan's folder), and the starter of other programs (the
  // products' pre-scan tool, the WMI set-up tool).
  IShellFolders* m_pShellFolders = nullptr;
  ICommandRunner* m_pCommandRunner = nullptr;
  // Where the system's own tools lie (GetSystemDirectoryW); they are started
  // from there by full path. Empty where there is none.
  WString m_strSystemFolder;
  // The process and module snapshot of the current live scan (null: a run
  // without one, whose process checks cannot answer).
  CProcessMgr* m_pProcesses = nullptr;
  // The Application, System and Security logs as the current live scan
  // loaded them (null: a run without them, whose event checks cannot
  // answer).
  CEventLogMgr* m_pEventLogs = nullptr;
};

}  // namespace solvix
