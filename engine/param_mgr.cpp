/*
 * Splits the parameter text of a rule line into strings. Three helpers do the cutting, for a
 * quoted token, a quoted rest and an operator, and the position one of them gives back is where
 * the next begins. The shape classes chain them in a fixed order, and CParamMgr picks the class by
 * shape number; ParseByShapeList follows a list from its caller instead. Operators are checked for
 * length, not meaning.
 */
#include "engine/param_mgr.h"

namespace solvix {

namespace {

constexpr std::size_t kNone = WStringView::npos;
constexpr WStringView kQuote = u"\"";

bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

// A quoted token at or after `from`: false when there is no opening quote or
// it is never closed. `*end` is the position after the closing quote.
bool TakeQuotedToken(WStringView text, std::size_t from, WString* value, std::size_t* end) {
  // Text before the opening quote is skipped without complaint, so abc "x" gives x.
  const std::size_t open = text.find(u'"', from);
  if (open == kNone) return false;
  const std::size_t close = text.find(u'"', open + 1);
  if (close == kNone) return false;
  *value = TrimChars(Trim(text.substr(open, close - open + 1)), kQuote);
  *end = close + 1;
  return true;
}

// The rest of the text after `from`, which must be quoted as a whole; quotes
// inside it are kept.
bool TakeQuotedRest(WStringView text, std::size_t from, WString* value) {
  const WString rest = Trim(text.substr(from));
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (rest.size() < 2 || rest.front() != u'"' || rest.back() != u'"') return false;
  *value = TrimChars(rest, kQuote);
  return true;
}

// An operator after `from`: blanks and tabs are skipped and the operator runs
// to the next blank (a tab does not end it). `*next` is the position after
// that blank.
bool TakeOperator(WStringView text, std::size_t from, bool allowFour, WString* op, std::size_t* next) {
  std::size_t start = from;
  while (start < text.size() && IsBlankOrTab(text[start])) ++start;
  if (start >= text.size()) return false;
  // A blank must follow the operator: >= 5 gives ">=" and a next position at the 5, while >=5 has
  // no blank and fails.
  const std::size_t blank = text.find(u' ', start);
  if (blank == kNone) return false;
  *op = Trim(text.substr(start, blank - start));
  const std::size_t n = op->size();
  // Length 4 admits a word such as "find", which ParseCompare allows only ahead of a quoted value;
  // length 3 never passes.
  if (!(n == 1 || n == 2 || (allowFour && n == 4))) return false;
  *next = blank + 1;
  return true;
}

// s1, operator, then either the bare value or a quoted rest.
ErrorCode ParseCompare(WStringView text, WStringArray* out, int quotedBefore, bool quotedAfter) {
  out->clear();
  std::size_t pos = 0;
  WString value;
  for (int i = 0; i < quotedBefore; ++i) {
    if (!TakeQuotedToken(text, pos, &value, &pos)) return kErrorBadFormat;
    out->push_back(value);
  }
  WString op;
  std::size_t next = 0;
  if (!TakeOperator(text, pos, quotedAfter, &op, &next)) return kErrorBadFormat;
  out->push_back(op);
  if (!quotedAfter) {
    // The value may be empty: when the blank that ends the operator is the last character, an
    // empty string is added and the parse succeeds.
    out->push_back(Trim(text.substr(next)));
    return kErrorSuccess;
  }
  if (!TakeQuotedRest(text, next, &value)) return kErrorBadFormat;
  out->push_back(value);
  return kErrorSuccess;
}

}  // namespace

ErrorCode CParam_NORMAL::Parse(WStringView text, WStringArray* out) const {
  out->clear();
  out->emplace_back(text);
  return kErrorSuccess;
}

ErrorCode CParam_SZ::Parse(WStringView text, WStringArray* out) const {
  out->clear();
  const WString t = Trim(text);
  if (t.size() < 2 || t.front() != u'"' || t.back() != u'"') return kErrorBadFormat;
  out->push_back(TrimChars(t, kQuote));
  return kErrorSuccess;
}

ErrorCode CParam_SZ_SZ::Parse(WStringView text, WStringArray* out) const {
  out->clear();
  WString value;
  std::size_t end = 0;
  if (!TakeQuotedToken(text, 0, &value, &end)) return kErrorBadFormat;
  out->push_back(value);
  // The rest only has to begin and end with a quote, so "a" "b" "c" passes with b" "c as its
  // second string.
  if (!TakeQuotedRest(text, end, &value)) return kErrorBadFormat;
  out->push_back(value);
  return kErrorSuccess;
}

// Succeeds with whatever it finds: text without quoted strings gives an empty list, and a last
// quote that is never closed is ignored.
ErrorCode CParam_MULTI_SZ::Parse(WStringView text, WStringArray* out) const {
  out->clear();
  WString value;
  std::size_t pos = 0;
  while (TakeQuotedToken(text, pos, &value, &pos)) out->push_back(value);
  return kErrorSuccess;
}

ErrorCode CParam_SZ_COMPARE_NORMAL::Parse(WStringView text, WStringArray* out) const {
  return ParseCompare(text, out, 1, false);
}

ErrorCode CParam_SZ_COMPARE_SZ::Parse(WStringView text, WStringArray* out) const {
  return ParseCompare(text, out, 1, true);
}

ErrorCode CParam_SZ_SZ_COMPARE_NORMAL::Parse(WStringView text, WStringArray* out) const {
  return ParseCompare(text, out, 2, false);
}

ErrorCode CParam_SZ_SZ_COMPARE_SZ::Parse(WStringView text, WStringArray* out) const {
  return ParseCompare(text, out, 2, true);
}

ErrorCode CParam_SZ_COMPARE::Parse(WStringView text, WStringArray* out) const {
  out->clear();
  WString value;
  std::size_t pos = 0;
  if (!TakeQuotedToken(text, 0, &value, &pos)) return kErrorBadFormat;
  out->push_back(value);
  while (pos < text.size() && IsBlankOrTab(text[pos])) ++pos;
  if (pos >= text.size()) return kErrorBadFormat;
  const WString rest = Trim(text.substr(pos));
  // Operator and value stay joined, so "a" >=5 gives a and >=5; a rest of a single character is
  // refused.
  if (rest.size() < 2) return kErrorBadFormat;
  out->push_back(rest);
  return kErrorSuccess;
}

// The array must follow the order of the ParamShape numbers, because Parse uses the number as its
// index. It points at this object's own members, so a copy would still refer to the first object.
CParamMgr::CParamMgr()
    : m_arrParsers{&m_normal,          &m_sz,          &m_szSz,
                   &m_multiSz,         &m_szCompareNormal, &m_szCompareSz,
                   &m_szSzCompareNormal, &m_szSzCompareSz, &m_szCompare} {}

ErrorCode CParamMgr::Parse(std::int32_t shape, WStringView text, WStringArray* out) const {
  // No parser runs for an unknown number, so the output keeps its old contents here.
  if (shape < 0 || static_cast<std::size_t>(shape) >= m_arrParsers.size()) return kErrorProcNotFound;
  return m_arrParsers[static_cast<std::size_t>(shape)]->Parse(text, out);
}

ErrorCode ParseByShapeList(WStringView text, const std::vector<std::int32_t>& kinds, WStringArray* out) {
  out->clear();
  std::size_t pos = 0;
  WString value;
  for (const std::int32_t kind : kinds) {
    switch (kind) {
      case kElementQuoted:
        // Ending early still counts as success, so the caller has to look at how many strings came
        // back.
        if (!TakeQuotedToken(text, pos, &value, &pos)) return kErrorSuccess;
        out->push_back(value);
        break;
      case kElementOperator:
        if (!TakeOperator(text, pos, true, &value, &pos)) return kErrorBadFormat;
        out->push_back(value);
        break;
      case kElementBareWord: {
        while (pos < text.size() && IsBlankOrTab(text[pos])) ++pos;
        if (pos >= text.size()) return kErrorBadFormat;
        const std::size_t blank = text.find(u' ', pos);
        // Without a further blank the word is the last of the text, and the walk succeeds even if
        // kinds remain. For quoted, operator, bare word, the text "a" >= 5 ends here with a, >=
        // and 5.
        if (blank == kNone) {
          out->push_back(Trim(text.substr(pos)));
          return kErrorSuccess;
        }
        out->emplace_back(text.substr(pos, blank - pos));
        pos = blank;
        break;
      }
      default:
        return kErrorInvalidParameter;
    }
  }
  return kErrorSuccess;
}

void SplitText(WStringView text, char16_t separator, WStringArray* out) { *out = Split(text, separator); }

}  // namespace solvix
