/*
 * Reads two interfaces through m_pPlatform, whose type check_env.h only forward-declares; without
 * a platform both are null.
 */
#include "engine/check_env.h"

#include "engine/check_platform.h"

namespace solvix {

IShellFolders* CCheckEnv::ShellFolders() const { return m_pPlatform ? m_pPlatform->m_pShellFolders : nullptr; }

ICommandRunner* CCheckEnv::CommandRunner() const { return m_pPlatform ? m_pPlatform->m_pCommandRunner : nullptr; }

}  // namespace solvix
