// A keyword's row read for its parameters: the shape its text names, the
// operators each form accepts and when it tests them. Every scan (through
// the handler base) and the rule tools split and judge a parameter text by
// these functions alone, so they cannot judge a line differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// What a declaration's shape text names: "SZ_COMPARE_NORMAL: ..." names
// shape 4, "MULTI_SZ+" shape 3 with one string at least, and a list of
// elements ("SZ, SZ, bare word") the shape-list parser with every element
// wanted. None for keywords that split their own lists, take their text
// whole or read none.
struct DeclaredShape {
  std::int32_t m_nShape = kShapeNormal;
  std::size_t m_nMinStrings = 0;
  std::vector<std::int32_t> m_arrElements;  // of a shape list; m_nShape is then unused
};
std::optional<DeclaredShape> ShapeOf(const KeywordDecl& decl);

enum class CheckForm : std::uint8_t { kLive, kReport };

// The forms that carry out a check of their own (a report form that runs
// the live check is the live form).
bool HasOwnForm(const KeywordDecl& decl, CheckForm form);

// Splits a parameter text as the row says: by the parser its shape names
// (11 when the text does not fit it or gives too few strings), or, for any
// other shape, the whole text as one string. 87 without a parameter manager
// where a parser is needed.
[[nodiscard]] ErrorCode SplitByRow(const KeywordDecl& decl, const CParamMgr* params, WStringView text,
                                   WStringArray* strings);

// Whether a form has the strings it wants: the live form may want more than
// the shape gives at least.
bool HasStringsFor(const KeywordDecl& decl, CheckForm form, const WStringArray& strings);

// The comparison operator among the strings of a split text; null for a
// shape without one.
const WString* OperatorOf(const KeywordDecl& decl, const WStringArray& strings);
// Whether a form of the keyword accepts the operator.
bool AcceptsOperator(const KeywordDecl& decl, CheckForm form, WStringView op);
// Whether a form tests its operator before its test, rather than where its
// test reaches it.
bool TestsOperatorFirst(const KeywordDecl& decl, CheckForm form);

}  // namespace solvix
