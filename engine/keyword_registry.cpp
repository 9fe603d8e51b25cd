/*
 * Keeps one handler per keyword and carries out rule lines with it. ResolveKeyword splits the
 * suffix or language code from the keyword text; Run then looks up the bare name, checks that the
 * suffix suits the declaration, and calls the live or report entry. Register admits just the names
 * of the fixed vocabulary, with the same condition flag, so a new keyword needs an entry there
 * too. Registration must come before the runs that need it: a name without a handler ends in
 * kErrorProcNotFound even if the vocabulary lists it.
 */
#include "engine/keyword_registry.h"

#include "engine/core_keywords.h"
#include "trace/trace.h"

namespace solvix {

const std::array<KeywordName, kKeywordCount>& KeywordVocabulary() {
  // In the order the program has always registered them.
  static constexpr std::array<KeywordName, kKeywordCount> kVocabulary{{
      {u"id", false},
      {u"product", false},
      {u"description", false},
      {u"compare_file_version", true},
      {u"compare_file_attribute", true},
      {u"exist_file", true},
      {u"not_exist_file", true},
      {u"exist_regkey", true},
      {u"not_exist_regkey", true},
      {u"exist_regvalue", true},
      {u"not_exist_regvalue", true},
      {u"compare_regvalue_sz", true},
      {u"compare_regvalue_dword", true},
      {u"compare_file_timestamp", true},
      {u"exist_process", true},
      {u"exist_process_and_module", true},
      {u"not_exist_process", true},
      {u"exist_inject", true},
      {u"not_exist_inject", true},
      {u"exist_install", true},
      {u"ie", true},
      {u"can_not_create_file", true},
      {u"can_not_create_regkey", true},
      {u"can_not_create_regvalue", true},
      {u"can_not_execute", true},
      {u"can_not_download_http_file", true},
      {u"installpath", false},
      {u"check_memory", true},
      {u"check_os", true},
      {u"exist_lsp", true},
      {u"exist_system_event", true},
      {u"exist_run_under_path", true},
      {u"exist_z5engine_log", true},
      {u"exist_v5ez2007_event_log", true},
      {u"check_wmi", true},
      {u"exist_file_description", true},
      {u"check_datetime", true},
      {u"check_temppath", true},
      {u"exist_qrntrace_log", true},
      {u"exist_freshlane_log", true},
      {u"compare_string", true},
      {u"exist_api", true},
      {u"not_exist_api", true},
      {u"exist_kernel_object", true},
      {u"not_exist_kernel_object", true},
      {u"is_service_running", true},
      {u"is_not_service_running", true},
      {u"exist_untrusted_publisher", true},
      {u"find_regkey", true},
      {u"exist_hosts", true},
      {u"compare_file_size", true},
      {u"exist_unsigned_running_svc", true},
      {u"is_service_signed", true},
      {u"is_service_unsigned", true},
      {u"compare_product_buildver", true},
      {u"is_service_registered", true},
      {u"is_not_service_registered", true},
      {u"exist_qrntrace_log_twoline", true},
      {u"check_systemtime", true},
      {u"check_special_folder", true},
      {u"can_not_connect_url", true},
      {u"check_start_type", true},
      {u"find_service_running", true},
      {u"can_connect_url", true},
      {u"is_conficker_check", true},
      {u"is_exist_remove_regvalue", true},
      {u"is_service_starttype", true},
      {u"check_compatibility_list", true},
      {u"check_policy_file", true},
      {u"check_tdi", true},
      {u"check_processor_arch", true},
  }};
  return kVocabulary;
}

// Compares the bare name in exact case, so "exist_file" is found and "exist_file_and" is not. The
// result points into the static table and stays valid.
const KeywordName* FindKeyword(WStringView name) {
  for (const KeywordName& entry : KeywordVocabulary()) {
    if (entry.m_strName == name) return &entry;
  }
  return nullptr;
}

std::int32_t CombinationMode(WStringView keyword, WStringView* name) {
  static constexpr WStringView kAnd = u"_and";
  static constexpr WStringView kOr = u"_or";
  std::int32_t mode = kModePlain;
  std::size_t cut = 0;
  // The strict size test leaves a text that is just "_and" plain, so a cut never yields an empty
  // name. One suffix is cut at most: "exist_file_and" gives "exist_file" with kModeAnd, but
  // "x_or_and" gives "x_or".
  if (keyword.size() > kAnd.size() && EndsWith(keyword, kAnd)) {
    mode = kModeAnd;
    cut = kAnd.size();
  } else if (keyword.size() > kOr.size() && EndsWith(keyword, kOr)) {
    mode = kModeOr;
    cut = kOr.size();
  }
  if (name) *name = keyword.substr(0, keyword.size() - cut);
  return mode;
}

namespace {
constexpr WStringView kDescriptionKeyword = u"description";
}  // namespace

WString CKeywordHandlerMgr::ResolveKeyword(WStringView keyword, std::int32_t* mode, WString* language) {
  WStringView bare;
  *mode = CombinationMode(keyword, &bare);
  language->clear();
  // A suffix wins over a language code: "description_or" comes back as kModeOr with no language,
  // and Run then rejects it because a block keyword takes no suffix.
  if (*mode != kModePlain) return WString(bare);
  // Whatever the case of the text, the result is the lower-case name the handler is stored under.
  // "Description_EN" has 14 characters, so the language is read from index 12 and becomes "en";
  // "description_" has 12 and leaves it empty.
  if (StartsWithNoCase(keyword, kDescriptionKeyword)) {
    // The character right after "description" separates the language code.
    if (keyword.size() > kDescriptionKeyword.size() + 1) {
      *language = ToLower(keyword.substr(kDescriptionKeyword.size() + 1));
    }
    return WString(kDescriptionKeyword);
  }
  return WString(keyword);
}

CKeywordHandlerMgr::CKeywordHandlerMgr() {
  // Fixed declarations of this file's own vocabulary: they cannot fail.
  [[maybe_unused]] const ErrorCode err = RegisterCoreKeywords(*this);
}

CKeywordHandlerMgr::~CKeywordHandlerMgr() = default;

ErrorCode CKeywordHandlerMgr::Register(const KeywordDecl& decl, std::unique_ptr<IKeywordHandler> handler) {
  const KeywordName* known = FindKeyword(decl.m_strName);
  if (!known || known->m_bCondition != decl.m_bCondition) return kErrorInvalidParameter;
  if (!handler && decl.m_pfnCreate) handler = decl.m_pfnCreate(decl);
  // Checked before the map is touched: the operator[] below creates the entry, and one left
  // without a handler would count as registered and make Run call through null.
  if (!handler) return kErrorInvalidParameter;
  Entry& entry = m_mapHandlers[WString(decl.m_strName)];
  if (entry.m_pHandler) return kErrorAlreadyExists;
  entry.m_pHandler = std::move(handler);
  // The copied declaration still refers to the caller's name and shape texts, so these must
  // outlive the registry, as string literals do.
  entry.m_decl = decl;
  return kErrorSuccess;
}

// Stops without undoing: the declarations before the failing one stay registered, so a second call
// with the same family would stop at the first of them.
ErrorCode CKeywordHandlerMgr::RegisterAll(std::span<const KeywordDecl> family) {
  for (const KeywordDecl& decl : family) {
    if (const ErrorCode err = Register(decl); err != kErrorSuccess) return err;
  }
  return kErrorSuccess;
}

// Expects the bare name, since no suffix is cut here. Entries are never erased, so the pointer
// holds as long as the registry does.
const KeywordDecl* CKeywordHandlerMgr::Declaration(WStringView keyword) const {
  const auto it = m_mapHandlers.find(keyword);
  return it == m_mapHandlers.end() ? nullptr : &it->second.m_decl;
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
  std::int32_t mode = kModePlain;
  WString language;
  const WString name = ResolveKeyword(keyword, &mode, &language);
  if (name == kDescriptionKeyword) {
    // Set before the handler runs, because the description handler files its text under m_strLang.
    // In a trouble file, other keywords leave the last language in place.
    context->m_strLang = language;
  } else if (productFile) {
    context->m_strLang.clear();
  }

  const auto it = m_mapHandlers.find(name);
  if (it == m_mapHandlers.end()) {
    if (productFile) {
      TraceHelper::TraceError(context->m_pEnv ? context->m_pEnv->m_pTrace : nullptr,
                              u"Not found keyword handler(%s)", name);
    }
    return kErrorProcNotFound;
  }
  const Entry& entry = it->second;
  if (!SuffixFits(entry.m_decl, mode)) return kErrorBadFormat;

  switch (kind) {
    case RunKind::kLive:
    case RunKind::kVerify:
      return entry.m_pHandler->CheckSystem(context, params, mode);
    case RunKind::kReport:
      return entry.m_pHandler->CheckReport(context, params, mode);
    // A find run has no handler entry to call, so its lines end here.
    default:
      return kErrorProcNotFound;
  }
}

}  // namespace solvix
