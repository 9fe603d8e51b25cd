/*
 * Runs one WMI query on a thread that gets a plain pointer to the job inside the manager, so the
 * results are read there, through Job(), once IsDone() is true.
 */
#include "app/wmi_mgr.h"

#include <windows.h>

#include <ctime>

#include "app/core/wmi_trace.h"
#include "platform/win_handle.h"
#include "platform/wmi_query.h"
#include "trace/trace.h"

namespace solvix {

namespace {

DWORD WINAPI JobMain(void* parameter) {
  static_cast<CWMIJob*>(parameter)->Run();
  return 0;
}

}  // namespace

void CWMIJob::Run() {
  m_bDone = false;
  m_dwValue = 0;
  m_nStartTime = static_cast<std::int64_t>(std::time(nullptr));
  const WmiQueryResult result = QueryWmiFreeSystemPageTableEntries();
  for (const WmiTraceLine& line : WmiQueryTraceLines(result)) {
    if (line.m_bError) {
      TraceHelper::TraceError(m_pManager->Trace(), u"%s", line.m_strText);
    } else {
      TraceHelper::TraceInfo(m_pManager->Trace(), u"%s", line.m_strText);
    }
  }
  // Without a value m_dwValue stays 0, so 0 alone does not tell an answer from none.
  if (result.m_bHasValue) m_dwValue = result.m_dwFreeSystemPageTableEntries;
  // Set last, so a reader who sees the flag finds the value complete.
  m_bDone = true;
}

struct CWMIMgr::Thread {
  win::CScopedHandle handle;
};

CWMIMgr::CWMIMgr(TraceHelper::CTraceLog* trace) : m_pTrace(trace), m_job(this) {}

bool CWMIMgr::Start() {
  if (m_pThread) return true;
  auto thread = std::make_unique<Thread>();
  // Suspended, so that m_pThread is stored before the job begins to run.
  thread->handle.Reset(CreateThread(nullptr, 0, &JobMain, &m_job, CREATE_SUSPENDED, nullptr));
  if (!thread->handle) return false;
  m_pThread = std::move(thread);
  ResumeThread(m_pThread->handle.Get());
  return true;
}

CWMIMgr::~CWMIMgr() {
  if (m_pThread && !m_job.IsDone()) TerminateThread(m_pThread->handle.Get(), 0);
}

}  // namespace solvix
