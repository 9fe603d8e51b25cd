#include "engine/core_keywords.h"

#include "engine/keyword_registry.h"

namespace solvix {

namespace {

// The live and the report entry of a block keyword are the same.
class CBlockKeyword : public IKeywordHandler {
 public:
  ErrorCode CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) override {
    return CheckSystem(context, params, mode);
  }
};

class CKeyword_id final : public CBlockKeyword {
 public:
  ErrorCode CheckSystem(CTroubleContext* context, const WString& params, std::int32_t) override {
    if (params.empty()) return kErrorBadFormat;
    context->m_strId = params;
    return kErrorSuccess;
  }
};

class CKeyword_product final : public CBlockKeyword {
 public:
  ErrorCode CheckSystem(CTroubleContext* context, const WString& params, std::int32_t) override {
    if (params.empty()) return kErrorBadFormat;
    context->m_strProduct = params;
    return kErrorSuccess;
  }
};

// A description placed after a failed "_and" check, or in a finished block,
// is not kept: the block can no longer be found.
class CKeyword_description final : public CBlockKeyword {
 public:
  ErrorCode CheckSystem(CTroubleContext* context, const WString& params, std::int32_t) override {
    if (params.empty()) return kErrorBadFormat;
    if (!context->m_bFinished && context->m_nAnd != 0) context->m_mapDescriptions[context->m_strLang] = params;
    return kErrorSuccess;
  }
};

template <typename T>
std::unique_ptr<IKeywordHandler> Make(const KeywordDecl&) {
  return std::make_unique<T>();
}

// Their entries check the parameter text themselves.
constexpr KeywordDecl kCoreKeywords[] = {
    {u"id", false, CheckForms::kSame, true, "whole", &Make<CKeyword_id>},
    {u"product", false, CheckForms::kSame, true, "whole", &Make<CKeyword_product>},
    {u"description", false, CheckForms::kSame, true, "whole", &Make<CKeyword_description>},
};

}  // namespace

ErrorCode RegisterCoreKeywords(CKeywordHandlerMgr& registry) { return registry.RegisterAll(kCoreKeywords); }

}  // namespace solvix
