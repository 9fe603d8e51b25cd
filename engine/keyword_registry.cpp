/*
 * Takes a rule line's keyword apart, finds its handler in one map and runs it. ResolveKeyword is
 * the shared step: Register uses it to refuse names that no line could reach, and Run uses it to
 * get the map key, the mode and the language. Run then updates the context's language, looks the
 * name up, checks the suffix against the declaration and calls the live or report entry. Handlers
 * must be registered before the lines that need them run.
 */
#include "engine/keyword_registry.h"

#include "engine/core_keywords.h"
#include "trace/trace.h"

namespace solvix {

std::int32_t CombinationMode(WStringView keyword, WStringView* name) {
  static constexpr WStringView kAnd = u"_and";
  static constexpr WStringView kOr = u"_or";
  std::int32_t mode = kModePlain;
  std::size_t cut = 0;
  // The strict size test keeps a name in front of the suffix: "file_and" gives "file" with
  // kModeAnd, while "_and" alone stays whole and plain.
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
  if (*mode != kModePlain) return WString(bare);
  // Only the start is compared, and case is ignored: "Description_EN_US" gives "description" and
  // the language "en_us", taken from index 12 on. A text of 12 characters or fewer leaves the
  // language empty.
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
  // A row that no keyword text could name would never run: a typing slip
  // in a family table is refused here, with the table it is in.
  std::int32_t mode = kModePlain;
  WString language;
  if (decl.m_strName.empty() || ResolveKeyword(decl.m_strName, &mode, &language) != decl.m_strName ||
      mode != kModePlain) {
    return kErrorInvalidParameter;
  }
  if (!handler && decl.m_pfnCreate) handler = decl.m_pfnCreate(decl);
  if (!handler) return kErrorInvalidParameter;
  // operator[] adds an empty entry for a new name, so the handler has to be at hand before this
  // line; otherwise a refused row would leave an entry whose null handler Run would call.
  Entry& entry = m_mapHandlers[WString(decl.m_strName)];
  if (entry.m_pHandler) return kErrorAlreadyExists;
  entry.m_pHandler = std::move(handler);
  // The copy still views the row's name and shape text, so that text must outlive the registry.
  entry.m_decl = decl;
  return kErrorSuccess;
}

ErrorCode CKeywordHandlerMgr::RegisterAll(std::span<const KeywordDecl> family, WString* refused) {
  // There is no rollback: rows ahead of the failed one stay registered.
  for (const KeywordDecl& decl : family) {
    if (const ErrorCode err = Register(decl); err != kErrorSuccess) {
      if (refused) *refused = WString(decl.m_strName);
      return err;
    }
  }
  return kErrorSuccess;
}

const KeywordDecl* CKeywordHandlerMgr::Declaration(WStringView keyword) const {
  // The name is looked up as given, so a text with a suffix finds nothing. The pointer stays valid
  // as long as the registry, since map nodes do not move and none is erased.
  const auto it = m_mapHandlers.find(keyword);
  return it == m_mapHandlers.end() ? nullptr : &it->second.m_decl;
}

std::vector<const KeywordDecl*> CKeywordHandlerMgr::Declarations() const {
  std::vector<const KeywordDecl*> rows;
  rows.reserve(m_mapHandlers.size());
  for (const auto& [name, entry] : m_mapHandlers) rows.push_back(&entry.m_decl);
  return rows;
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
  // The handler is passed only the context, parameters and mode, so the language must be in the
  // context before it runs. In a trouble file, other keywords leave the last language in place.
  if (name == kDescriptionKeyword) {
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
    default:
      return kErrorProcNotFound;
  }
}

}  // namespace solvix
