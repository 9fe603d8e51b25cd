/*
 * Interprets a keyword's declaration row: how its text splits into strings, how many it needs, and
 * which string is the operator and when that is judged. ShapeOf turns the row's shape text into
 * either a parser shape number or a list of elements, and the splitting and operator functions
 * build on that result. Nothing is cached, so each call reads the shape text anew.
 */
#include "checks/common/keyword_row.h"

#include <string_view>

#include "checks/common/check_base.h"

namespace solvix {

namespace {

// "SZ, SZ, bare word": quoted strings, operators and bare words in turn.
std::optional<DeclaredShape> ShapeListOf(std::string_view text) {
  DeclaredShape shape;
  while (!text.empty()) {
    // For "SZ, operator, SZ" the cuts fall at 2 and 10, giving quoted, operator, quoted. The
    // separator is a comma and one space; any other spacing leaves an unknown element, and the
    // whole shape is then refused.
    const std::size_t cut = text.find(", ");
    const std::string_view element = text.substr(0, cut);
    if (element == "SZ") {
      shape.m_arrElements.push_back(kElementQuoted);
    } else if (element == "operator") {
      shape.m_arrElements.push_back(kElementOperator);
    } else if (element == "bare word") {
      shape.m_arrElements.push_back(kElementBareWord);
    } else {
      return std::nullopt;
    }
    text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 2);
  }
  // A list has no optional tail: three elements need three strings.
  shape.m_nMinStrings = shape.m_arrElements.size();
  return shape;
}

}  // namespace

std::optional<DeclaredShape> ShapeOf(const KeywordDecl& decl) {
  static constexpr struct {
    std::string_view m_szName;
    std::int32_t m_nShape;
  } kShapes[] = {
      {"NORMAL", kShapeNormal},
      {"SZ", kShapeSz},
      {"SZ_SZ", kShapeSzSz},
      {"MULTI_SZ", kShapeMultiSz},
      {"SZ_COMPARE_NORMAL", kShapeSzCompareNormal},
      {"SZ_COMPARE_SZ", kShapeSzCompareSz},
      {"SZ_SZ_COMPARE_NORMAL", kShapeSzSzCompareNormal},
      {"SZ_SZ_COMPARE_SZ", kShapeSzSzCompareSz},
      {"SZ_COMPARE", kShapeSzCompare},
  };
  // A row without a shape becomes empty text, matches no name below and ends as "no shape", which
  // SplitByRow takes as one unsplit string.
  std::string_view text = decl.m_szShape ? decl.m_szShape : "";
  // Whatever follows a colon in the shape text is ignored.
  text = text.substr(0, text.find(':'));
  DeclaredShape shape;
  // A list needs at least one separator, so a lone "SZ" goes to the table, while a lone "bare
  // word" is no shape.
  if (text.find(", ") != std::string_view::npos) return ShapeListOf(text);
  // "MULTI_SZ+" is MULTI_SZ with at least one string; without the plus the minimum is not raised
  // here.
  if (!text.empty() && text.back() == '+') {
    shape.m_nMinStrings = 1;
    text.remove_suffix(1);
  }
  for (const auto& known : kShapes) {
    if (known.m_szName == text) {
      shape.m_nShape = known.m_nShape;
      return shape;
    }
  }
  return std::nullopt;
}

bool HasOwnForm(const KeywordDecl& decl, CheckForm form) {
  switch (decl.m_eForms) {
    case CheckForms::kLive:
    // A kSame row has only the live form of its own, because its report entry runs the live test.
    case CheckForms::kSame: return form == CheckForm::kLive;
    case CheckForms::kReport: return form == CheckForm::kReport;
    case CheckForms::kBoth: return true;
  }
  return false;
}

// Strings from an earlier call are dropped first. After a failure the array may hold a partial
// split, so use it only on 0.
ErrorCode SplitByRow(const KeywordDecl& decl, const CParamMgr* params, WStringView text, WStringArray* strings) {
  strings->clear();
  const std::optional<DeclaredShape> shape = ShapeOf(decl);
  if (!shape) {
    strings->emplace_back(text);
    return kErrorSuccess;
  }
  if (!shape->m_arrElements.empty()) {
    const ErrorCode err = ParseByShapeList(text, shape->m_arrElements, strings);
    if (err != kErrorSuccess) return err;
    return strings->size() < shape->m_nMinStrings ? kErrorBadFormat : kErrorSuccess;
  }
  // Only the named shapes need the parser; unsplit text and element lists work without one.
  if (!params) return kErrorInvalidParameter;
  const ErrorCode err = params->Parse(shape->m_nShape, text, strings);
  if (err != kErrorSuccess) return err;
  return strings->size() < shape->m_nMinStrings ? kErrorBadFormat : kErrorSuccess;
}

bool HasStringsFor(const KeywordDecl& decl, CheckForm form, const WStringArray& strings) {
  return form != CheckForm::kLive || strings.size() >= decl.m_nLiveMinStrings;
}

namespace {

// Where a shape's operator stands among its strings, and whether a quoted
// string follows it; none without one.
std::optional<std::size_t> OperatorIndex(std::int32_t shape, bool* beforeString) {
  // The index counts from 0: in SZ_SZ_COMPARE_SZ two strings stand before the operator, so it is
  // 2. SZ_COMPARE falls to the default, so its operator is not judged through this function.
  switch (shape) {
    case kShapeSzCompareNormal: *beforeString = false; return 1;
    case kShapeSzCompareSz: *beforeString = true; return 1;
    case kShapeSzSzCompareNormal: *beforeString = false; return 2;
    case kShapeSzSzCompareSz: *beforeString = true; return 2;
    default: return std::nullopt;
  }
}

}  // namespace

const WString* OperatorOf(const KeywordDecl& decl, const WStringArray& strings) {
  const std::optional<DeclaredShape> shape = ShapeOf(decl);
  bool beforeString = false;
  if (shape && !shape->m_arrElements.empty()) return nullptr;
  const std::optional<std::size_t> index = shape ? OperatorIndex(shape->m_nShape, &beforeString) : std::nullopt;
  // The pointer leads into the caller's array and lasts only while that array is unchanged. A line
  // too short to hold the operator gives null.
  return index && *index < strings.size() ? &strings[*index] : nullptr;
}

bool AcceptsOperator(const KeywordDecl& decl, CheckForm form, WStringView op) {
  // The most specific rule wins: the report's own test, then the row's general one, then the
  // default of the shape. A report form without its own test falls back to the general one.
  if (form == CheckForm::kReport && decl.m_pfnReportOperator) return decl.m_pfnReportOperator(op);
  if (decl.m_pfnOperator) return decl.m_pfnOperator(op);
  const std::optional<DeclaredShape> shape = ShapeOf(decl);
  bool beforeString = false;
  if (!shape || !shape->m_arrElements.empty() || !OperatorIndex(shape->m_nShape, &beforeString)) return true;
  // The operand after the operator picks the default set, so "find" passes before a quoted string
  // and ">=" before a number, but not the other way round.
  return beforeString ? IsStringOperator(op) : IsNumericOperator(op);
}

bool TestsOperatorFirst(const KeywordDecl& decl, CheckForm form) {
  switch (decl.m_eOperatorCheck) {
    case OperatorCheck::kFirst: return true;
    // A late operator is left to the hook, which can then meet one that no step before it has
    // judged.
    case OperatorCheck::kLateInReport: return form == CheckForm::kLive;
    case OperatorCheck::kLate: return false;
  }
  return true;
}

}  // namespace solvix
