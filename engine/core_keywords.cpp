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

}  // namespace

void RegisterCoreKeywords(CKeywordHandlerMgr& registry) {
  registry.Register(u"id", std::make_unique<CKeyword_id>());
  registry.Register(u"product", std::make_unique<CKeyword_product>());
  registry.Register(u"description", std::make_unique<CKeyword_description>());
}

}  // namespace solvix
