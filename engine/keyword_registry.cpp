#include "engine/keyword_registry.h"

#include "engine/core_keywords.h"
#include "trace/trace.h"

namespace solvix {

const std::array<KeywordInfo, kKeywordCount>& KeywordTable() {
  // Registration order. A keyword whose handler is not registered yet is
  // unknown to the rules (127) until its family is built.
  static constexpr std::array<KeywordInfo, kKeywordCount> kTable{{
      {u"id", "CKeyword_id", false, ReportForm::kSame, "whole", "engine/core_keywords.cpp"},
      {u"product", "CKeyword_product", false, ReportForm::kSame, "whole", "engine/core_keywords.cpp"},
      {u"description", "CKeyword_description", false, ReportForm::kSame, "whole", "engine/core_keywords.cpp"},
      {u"compare_file_version", "CKeyword_compare_file_version", true, ReportForm::kOwn, "SZ_COMPARE_NORMAL", "checks/system/file_checks.cpp"},
      {u"compare_file_attribute", "CKeyword_compare_file_attribute", true, ReportForm::kOwn, "SZ_COMPARE_NORMAL", "checks/system/file_checks.cpp"},
      {u"exist_file", "CKeyword_exist_file", true, ReportForm::kOwn, "SZ", "checks/system/file_checks.cpp"},
      {u"not_exist_file", "CKeyword_not_exist_file", true, ReportForm::kOwn, "SZ", "checks/system/file_checks.cpp"},
      {u"exist_regkey", "CKeyword_exist_regkey", true, ReportForm::kOwn, "SZ", "checks/system/registry_checks.cpp"},
      {u"not_exist_regkey", "CKeyword_not_exist_regkey", true, ReportForm::kNone, "SZ", "checks/system/registry_checks.cpp"},
      {u"exist_regvalue", "CKeyword_exist_regvalue", true, ReportForm::kOwn, "SZ_SZ", "checks/system/registry_checks.cpp"},
      {u"not_exist_regvalue", "CKeyword_not_exist_regvalue", true, ReportForm::kNone, "SZ_SZ", "checks/system/registry_checks.cpp"},
      {u"compare_regvalue_sz", "CKeyword_compare_regvalue_sz", true, ReportForm::kOwn, "SZ_SZ_COMPARE_SZ", "checks/system/registry_checks.cpp"},
      {u"compare_regvalue_dword", "CKeyword_compare_regvalue_dword", true, ReportForm::kOwn, "SZ_SZ_COMPARE_NORMAL", "checks/system/registry_checks.cpp"},
      {u"compare_file_timestamp", "CKeyword_compare_file_timestamp", true, ReportForm::kOwn, "SZ_COMPARE_NORMAL", "checks/system/file_checks.cpp"},
      {u"exist_process", "CKeyword_exist_process", true, ReportForm::kOwn, "SZ", "checks/system/process_checks.cpp"},
      {u"exist_process_and_module", "CKeyword_exist_process_and_module", true, ReportForm::kOwn, "list", "checks/system/process_checks.cpp"},
      {u"not_exist_process", "CKeyword_not_exist_process", true, ReportForm::kOwn, "SZ", "checks/system/process_checks.cpp"},
      {u"exist_inject", "CKeyword_exist_inject", true, ReportForm::kOwn, "SZ", "checks/system/process_checks.cpp"},
      {u"not_exist_inject", "CKeyword_not_exist_inject", true, ReportForm::kOwn, "SZ", "checks/system/process_checks.cpp"},
      {u"exist_install", "CKeyword_exist_install", true, ReportForm::kOwn, "SZ", "checks/system/other_checks.cpp"},
      {u"ie", "CKeyword_ie", true, ReportForm::kOwn, "SZ_COMPARE_NORMAL", "checks/logs_net/os_checks.cpp"},
      {u"can_not_create_file", "CKeyword_can_not_create_file", true, ReportForm::kNone, "SZ", "checks/system/file_checks.cpp"},
      {u"can_not_create_regkey", "CKeyword_can_not_create_regkey", true, ReportForm::kOwn, "SZ", "checks/system/registry_checks.cpp"},
      {u"can_not_create_regvalue", "CKeyword_can_not_create_regvalue", true, ReportForm::kOwn, "SZ_SZ", "checks/system/registry_checks.cpp"},
      {u"can_not_execute", "CKeyword_can_not_execute", true, ReportForm::kNone, "SZ", "checks/system/process_checks.cpp"},
      {u"can_not_download_http_file", "CKeyword_can_not_download_http_file", true, ReportForm::kNone, "SZ", "checks/logs_net/network_checks.cpp"},
      {u"installpath", "CKeyword_installpath", false, ReportForm::kOwn, "SZ", "checks/system/registry_checks.cpp"},
      {u"check_memory", "CKeyword_check_memory", true, ReportForm::kOwn, "NORMAL", "checks/logs_net/os_checks.cpp"},
      {u"check_os", "CKeyword_check_os", true, ReportForm::kNone, "list", "checks/logs_net/os_checks.cpp"},
      {u"exist_lsp", "CKeyword_exist_lsp", true, ReportForm::kOwn, "SZ", "checks/system/other_checks.cpp"},
      {u"exist_system_event", "CKeyword_exist_system_event", true, ReportForm::kOwn, "list", "checks/logs_net/event_log_checks.cpp"},
      {u"exist_run_under_path", "CKeyword_exist_run_under_path", true, ReportForm::kOwn, "SZ", "checks/system/process_checks.cpp"},
      {u"exist_z5engine_log", "CKeyword_exist_z5engine_log", true, ReportForm::kOwn, "MULTI_SZ", "checks/logs_net/product_log_checks.cpp"},
      {u"exist_v5ez2007_event_log", "CKeyword_exist_v5ez2007_log", true, ReportForm::kOwn, "list", "checks/logs_net/product_log_checks.cpp"},
      {u"check_wmi", "CKeyword_check_wmi", true, ReportForm::kOwn, "whole", "checks/logs_net/wmi_checks.cpp"},
      {u"exist_file_description", "CKeyword_exist_file_description", true, ReportForm::kNone, "SZ_SZ", "checks/system/file_checks.cpp"},
      {u"check_datetime", "CKeyword_check_datetime", true, ReportForm::kNone, "SZ_SZ", "checks/logs_net/time_checks.cpp"},
      {u"check_temppath", "CKeyword_check_temppath", true, ReportForm::kNone, "MULTI_SZ", "checks/system/file_checks.cpp"},
      {u"exist_qrntrace_log", "CKeyword_exist_qrntrace_log", true, ReportForm::kOwn, "MULTI_SZ", "checks/logs_net/product_log_checks.cpp"},
      {u"exist_freshlane_log", "CKeyword_exist_freshlane_log", true, ReportForm::kOwn, "MULTI_SZ", "checks/logs_net/product_log_checks.cpp"},
      {u"compare_string", "CKeyword_compare_string", true, ReportForm::kSame, "SZ_COMPARE_SZ", "checks/system/other_checks.cpp"},
      {u"exist_api", "CKeyword_exist_api", true, ReportForm::kNone, "SZ_SZ", "checks/system/other_checks.cpp"},
      {u"not_exist_api", "CKeyword_not_exist_api", true, ReportForm::kNone, "SZ_SZ", "checks/system/other_checks.cpp"},
      {u"exist_kernel_object", "CKeyword_exist_kernel_object", true, ReportForm::kNone, "SZ_SZ", "checks/system/other_checks.cpp"},
      {u"not_exist_kernel_object", "CKeyword_not_exist_kernel_object", true, ReportForm::kNone, "SZ_SZ", "checks/system/other_checks.cpp"},
      {u"is_service_running", "CKeyword_is_service_running", true, ReportForm::kOwn, "SZ", "checks/system/service_checks.cpp"},
      {u"is_not_service_running", "CKeyword_is_not_service_running", true, ReportForm::kOwn, "SZ", "checks/system/service_checks.cpp"},
      {u"exist_untrusted_publisher", "CKeyword_exist_untrusted_publisher", true, ReportForm::kOwn, "SZ", "checks/system/other_checks.cpp"},
      {u"find_regkey", "CKeyword_find_regkey", true, ReportForm::kNone, "list: SZ, SZ, bare word", "checks/system/registry_checks.cpp"},
      {u"exist_hosts", "CKeyword_exist_hosts", true, ReportForm::kOwn, "MULTI_SZ", "checks/system/file_checks.cpp"},
      {u"compare_file_size", "CKeyword_compare_file_size", true, ReportForm::kOwn, "SZ_COMPARE_NORMAL", "checks/system/file_checks.cpp"},
      {u"exist_unsigned_running_svc", "CKeyword_exist_unsigned_running_service", true, ReportForm::kReportOnly, "none", "checks/system/service_checks.cpp"},
      {u"is_service_signed", "CKeyword_is_service_signed", true, ReportForm::kReportOnly, "SZ", "checks/system/service_checks.cpp"},
      {u"is_service_unsigned", "CKeyword_is_service_unsigned", true, ReportForm::kReportOnly, "SZ", "checks/system/service_checks.cpp"},
      {u"compare_product_buildver", "CKeyword_compare_product_buildver", true, ReportForm::kReportOnly, "SZ_COMPARE_NORMAL", "checks/system/other_checks.cpp"},
      {u"is_service_registered", "CKeyword_is_service_registered", true, ReportForm::kReportOnly, "SZ", "checks/system/service_checks.cpp"},
      {u"is_not_service_registered", "CKeyword_is_not_service_registered", true, ReportForm::kReportOnly, "SZ", "checks/system/service_checks.cpp"},
      {u"exist_qrntrace_log_twoline", "CKeyword_exist_qrntrace_log_twoline", true, ReportForm::kReportOnly, "MULTI_SZ", "checks/logs_net/product_log_checks.cpp"},
      {u"check_systemtime", "CKeyword_check_systemtime", true, ReportForm::kLiveOnly, "SZ_SZ", "checks/logs_net/time_checks.cpp"},
      {u"check_special_folder", "CKeyword_check_special_folder", true, ReportForm::kLiveOnly, "SZ_SZ", "checks/system/registry_checks.cpp"},
      {u"can_not_connect_url", "CKeyword_can_not_connect_url", true, ReportForm::kNone, "SZ", "checks/logs_net/network_checks.cpp"},
      {u"check_start_type", "CKeyword_check_start_type", true, ReportForm::kLiveOnly, "SZ", "checks/system/registry_checks.cpp"},
      {u"find_service_running", "CKeyword_find_service_running", true, ReportForm::kNone, "SZ", "checks/system/service_checks.cpp"},
      {u"can_connect_url", "CKeyword_can_connect_url", true, ReportForm::kNone, "SZ", "checks/logs_net/network_checks.cpp"},
      {u"is_conficker_check", "CKeyword_is_conficker_check", true, ReportForm::kNone, "SZ", "checks/system/other_checks.cpp"},
      {u"is_exist_remove_regvalue", "CKeyword_exist_remove_regvalue", true, ReportForm::kNone, "SZ_SZ", "checks/system/registry_checks.cpp"},
      {u"is_service_starttype", "CKeyword_is_service_starttype", true, ReportForm::kNone, "SZ_SZ", "checks/system/service_checks.cpp"},
      {u"check_compatibility_list", "CKeyword_Check_Compatibility_list", true, ReportForm::kNone, "SZ", "checks/system/compat_checks.cpp"},
      {u"check_policy_file", "CKeyword_check_policy_file", true, ReportForm::kNone, "SZ_SZ", "checks/system/file_checks.cpp"},
      {u"check_tdi", "CKeyword_Check_Tdi", true, ReportForm::kNone, "not read", "checks/system/other_checks.cpp"},
      {u"check_processor_arch", "CKeyword_check_processor_arch", true, ReportForm::kNone, "list", "checks/logs_net/os_checks.cpp"},
  }};
  return kTable;
}

const KeywordInfo* FindKeywordInfo(WStringView name) {
  for (const KeywordInfo& info : KeywordTable()) {
    if (info.m_strName == name) return &info;
  }
  return nullptr;
}

CKeywordHandlerMgr::CKeywordHandlerMgr() { RegisterCoreKeywords(*this); }

CKeywordHandlerMgr::~CKeywordHandlerMgr() = default;

ErrorCode CKeywordHandlerMgr::Register(WStringView keyword, std::unique_ptr<IKeywordHandler> handler) {
  const KeywordInfo* info = FindKeywordInfo(keyword);
  if (!info || !handler) return kErrorInvalidParameter;
  Entry& entry = m_mapHandlers[WString(keyword)];
  if (entry.m_pHandler) return kErrorAlreadyExists;
  entry.m_pHandler = std::move(handler);
  entry.m_bCondition = info->m_bCondition;
  return kErrorSuccess;
}

bool CKeywordHandlerMgr::IsRegistered(WStringView keyword) const {
  return m_mapHandlers.find(keyword) != m_mapHandlers.end();
}

ErrorCode CKeywordHandlerMgr::RunKeyword(RunKind kind, CTroubleContext* context, const WString& keyword,
                                         const WString& params) const {
  return Run(kind, context, keyword, params, false);
}

ErrorCode CKeywordHandlerMgr::RunProductKeyword(RunKind kind, CTroubleContext* context, const WString& keyword,
                                                const WString& params) const {
  return Run(kind, context, keyword, params, true);
}

ErrorCode CKeywordHandlerMgr::Run(RunKind kind, CTroubleContext* context, const WString& keyword,
                                  const WString& params, bool productFile) const {
  static constexpr WStringView kAnd = u"_and";
  static constexpr WStringView kOr = u"_or";
  static constexpr WStringView kDescription = u"description";

  WString name;
  std::int32_t mode = kModePlain;
  if (keyword.size() > kAnd.size() && EndsWith(keyword, kAnd)) {
    name = keyword.substr(0, keyword.size() - kAnd.size());
    mode = kModeAnd;
  } else if (keyword.size() > kOr.size() && EndsWith(keyword, kOr)) {
    name = keyword.substr(0, keyword.size() - kOr.size());
    mode = kModeOr;
  } else if (StartsWithNoCase(keyword, kDescription)) {
    // The character right after "description" separates the language code.
    name = WString(kDescription);
    context->m_strLang = keyword.size() > kDescription.size() + 1 ? ToLower(keyword.substr(kDescription.size() + 1))
                                                                   : WString();
  } else {
    name = keyword;
  }
  if (productFile && name != kDescription) context->m_strLang.clear();

  const auto it = m_mapHandlers.find(name);
  if (it == m_mapHandlers.end()) {
    if (productFile) {
      TraceHelper::TraceError(context->m_pEnv ? context->m_pEnv->m_pTrace : nullptr,
                              u"Not found keyword handler(%s)", name);
    }
    return kErrorProcNotFound;
  }
  const Entry& entry = it->second;
  if (entry.m_bCondition == (mode == kModePlain)) return kErrorBadFormat;

  switch (kind) {
    case RunKind::kLive:
    case RunKind::kVerify:
      return entry.m_pHandler->CheckSystem(context, params, mode);
    case RunKind::kReport:
      return entry.m_pHandler->CheckReport(context, params, mode);
    default:
      return kErrorProcNotFound;
  }
}

}  // namespace solvix
