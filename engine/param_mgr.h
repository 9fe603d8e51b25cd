// Parameter shapes: how the text after a keyword's "=" splits into strings.
//
// Quoted strings have no escape: a quoted token runs from one double quote to
// the next. Operators are taken as written; the checks decide which they
// accept. Every parser empties its output first; one that fails returns 11
// and leaves the strings it had already added.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// Shape numbers as the checks name them.
enum ParamShape : std::int32_t {
  kShapeNormal = 0,             // the whole text
  kShapeSz = 1,                 // s1
  kShapeSzSz = 2,               // s1, s2
  kShapeMultiSz = 3,            // every quoted string
  kShapeSzCompareNormal = 4,    // s1, operator, value
  kShapeSzCompareSz = 5,        // s1, operator, s2
  kShapeSzSzCompareNormal = 6,  // s1, s2, operator, value
  kShapeSzSzCompareSz = 7,      // s1, s2, operator, s3
  kShapeSzCompare = 8,          // s1, the rest of the text
};

class IParsingParam {
 public:
  virtual ErrorCode Parse(WStringView text, WStringArray* out) const = 0;

 protected:
  ~IParsingParam() = default;
};

class CParam_NORMAL final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};
class CParam_SZ final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};
class CParam_SZ_SZ final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};
class CParam_MULTI_SZ final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};
class CParam_SZ_COMPARE_NORMAL final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};
class CParam_SZ_COMPARE_SZ final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};
class CParam_SZ_SZ_COMPARE_NORMAL final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};
class CParam_SZ_SZ_COMPARE_SZ final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};
class CParam_SZ_COMPARE final : public IParsingParam {
 public:
  ErrorCode Parse(WStringView text, WStringArray* out) const override;
};

// One parser per shape. Built once by the program and handed to the checks.
class CParamMgr {
 public:
  CParamMgr();
  CParamMgr(const CParamMgr&) = delete;
  CParamMgr& operator=(const CParamMgr&) = delete;

  // 127 for a shape number without a parser, else the parser's result.
  ErrorCode Parse(std::int32_t shape, WStringView text, WStringArray* out) const;

 private:
  CParam_NORMAL m_normal;
  CParam_SZ m_sz;
  CParam_SZ_SZ m_szSz;
  CParam_MULTI_SZ m_multiSz;
  CParam_SZ_COMPARE_NORMAL m_szCompareNormal;
  CParam_SZ_COMPARE_SZ m_szCompareSz;
  CParam_SZ_SZ_COMPARE_NORMAL m_szSzCompareNormal;
  CParam_SZ_SZ_COMPARE_SZ m_szSzCompareSz;
  CParam_SZ_COMPARE m_szCompare;
  std::array<const IParsingParam*, 9> m_arrParsers;
};

// Element kinds of a shape list.
enum ShapeElement : std::int32_t {
  kElementBareWord = 0,  // a word up to the next blank
  kElementQuoted = 1,    // a quoted token; none left ends the list early
  kElementOperator = 2,  // an operator of 1, 2 or 4 characters
};

// Splits by a list of element kinds. A missing quoted token ends the walk
// with success and fewer strings; 11 for a missing operator or word, 87 for
// an unknown kind.
ErrorCode ParseByShapeList(WStringView text, const std::vector<std::int32_t>& kinds, WStringArray* out);

// Every piece between separators, empty pieces included, and always the last
// piece; nothing is trimmed.
void SplitText(WStringView text, char16_t separator, WStringArray* out);

}  // namespace solvix
