#include <gtest/gtest.h>

#include "engine/param_mgr.h"

namespace solvix {
namespace {

struct ShapeCase {
  std::int32_t shape;
  WString text;
  ErrorCode code;
  WStringArray strings;  // what the array holds afterwards, also on failure
};

class ParamShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ParamShapes, SplitsOrRefusesTheText) {
  const ShapeCase& c = GetParam();
  CParamMgr params;
  WStringArray out{u"left over"};
  EXPECT_EQ(params.Parse(c.shape, c.text, &out), c.code);
  EXPECT_EQ(out, c.strings);
}

INSTANTIATE_TEST_SUITE_P(
    EveryShape, ParamShapes,
    ::testing::Values(
        // NORMAL keeps the text as it stands, the empty text included.
        ShapeCase{kShapeNormal, u" a \"b\" ", 0, {u" a \"b\" "}},
        ShapeCase{kShapeNormal, u"", 0, {u""}},
        // SZ: the trimmed text must be quoted; inner quotes stay.
        ShapeCase{kShapeSz, u"abc", kErrorBadFormat, {}},
        ShapeCase{kShapeSz, u"\"\"", 0, {u""}},
        ShapeCase{kShapeSz, u"\"", kErrorBadFormat, {}},
        ShapeCase{kShapeSz, u"  \"%windir%\\a b\"\t", 0, {u"%windir%\\a b"}},
        ShapeCase{kShapeSz, u"\"a\"b\"", 0, {u"a\"b"}},
        ShapeCase{kShapeSz, u"\"\"\"x\"\"", 0, {u"x"}},
        // SZ_SZ: a token, then the quoted rest.
        ShapeCase{kShapeSzSz, u"\"HKLM\\Software\" \"Path\"", 0, {u"HKLM\\Software", u"Path"}},
        ShapeCase{kShapeSzSz, u"\"a\" \"b\" junk", kErrorBadFormat, {u"a"}},
        ShapeCase{kShapeSzSz, u"\"a\" \"b\" \"c\"", 0, {u"a", u"b\" \"c"}},
        ShapeCase{kShapeSzSz, u"\"abc", kErrorBadFormat, {}},
        ShapeCase{kShapeSzSz, u"\"a\"", kErrorBadFormat, {u"a"}},
        // MULTI_SZ: every closed token; text outside the quotes is ignored.
        ShapeCase{kShapeMultiSz, u"abc", 0, {}},
        ShapeCase{kShapeMultiSz, u"\"a\" \"b\" \"c", 0, {u"a", u"b"}},
        ShapeCase{kShapeMultiSz, u"x\"a\",\"\" y \"c d\"", 0, {u"a", u"", u"c d"}},
        // SZ_COMPARE_NORMAL: operator of 1 or 2 characters, ended by a blank.
        ShapeCase{kShapeSzCompareNormal, u"\"x\" >= 5", 0, {u"x", u">=", u"5"}},
        ShapeCase{kShapeSzCompareNormal, u"\"x\"  \t< 1.2.3  ", 0, {u"x", u"<", u"1.2.3"}},
        ShapeCase{kShapeSzCompareNormal, u"\"x\" >=5", kErrorBadFormat, {u"x"}},
        ShapeCase{kShapeSzCompareNormal, u"\"x\" === 5", kErrorBadFormat, {u"x"}},
        ShapeCase{kShapeSzCompareNormal, u"\"x\" == ", 0, {u"x", u"==", u""}},
        ShapeCase{kShapeSzCompareNormal, u"\"x\" find 5", kErrorBadFormat, {u"x"}},
        ShapeCase{kShapeSzCompareNormal, u"\"x\" ==\t5", kErrorBadFormat, {u"x"}},
        ShapeCase{kShapeSzCompareNormal, u"\"x\"   ", kErrorBadFormat, {u"x"}},
        ShapeCase{kShapeSzCompareNormal, u"x >= 5", kErrorBadFormat, {}},
        // SZ_COMPARE_SZ: "find" passes as a four-character operator.
        ShapeCase{kShapeSzCompareSz, u"\"abcdef\" find \"cd\"", 0, {u"abcdef", u"find", u"cd"}},
        ShapeCase{kShapeSzCompareSz, u"\"abcdef\" finds \"cd\"", kErrorBadFormat, {u"abcdef"}},
        ShapeCase{kShapeSzCompareSz, u"\"a\" == b", kErrorBadFormat, {u"a", u"=="}},
        ShapeCase{kShapeSzCompareSz, u"\"a\" != \"x \"y\" z\"", 0, {u"a", u"!=", u"x \"y\" z"}},
        // SZ_SZ_COMPARE_NORMAL: the operator counts from the second token.
        ShapeCase{kShapeSzSzCompareNormal, u"\"k\" \"v\" != 0x10", 0, {u"k", u"v", u"!=", u"0x10"}},
        ShapeCase{kShapeSzSzCompareNormal, u"\"k\" != 5", kErrorBadFormat, {u"k"}},
        ShapeCase{kShapeSzSzCompareNormal, u"\"k\" \"v\" >>> 1", kErrorBadFormat, {u"k", u"v"}},
        // SZ_SZ_COMPARE_SZ.
        ShapeCase{kShapeSzSzCompareSz, u"\"k\" \"v\" == \"text\"", 0, {u"k", u"v", u"==", u"text"}},
        ShapeCase{kShapeSzSzCompareSz, u"\"k\" \"v\" find \"\"", 0, {u"k", u"v", u"find", u""}},
        ShapeCase{kShapeSzSzCompareSz, u"\"k\" \"v\" == text", kErrorBadFormat, {u"k", u"v", u"=="}},
        // SZ_COMPARE: the token, then the rest of at least two characters.
        ShapeCase{kShapeSzCompare, u"\"x\"  >= 2009-01-01 ", 0, {u"x", u">= 2009-01-01"}},
        ShapeCase{kShapeSzCompare, u"\"x\" \t ", kErrorBadFormat, {u"x"}},
        ShapeCase{kShapeSzCompare, u"\"x\" a", kErrorBadFormat, {u"x"}},
        // Shape numbers without a parser.
        ShapeCase{9, u"\"x\"", kErrorProcNotFound, {u"left over"}},
        ShapeCase{-1, u"\"x\"", kErrorProcNotFound, {u"left over"}}));

struct ListCase {
  std::vector<std::int32_t> kinds;
  WString text;
  ErrorCode code;
  WStringArray strings;
};

TEST(ParseByShapeList, WalksTheElementKinds) {
  const ListCase cases[] = {
      // find_regkey's list: quoted, quoted, bare word.
      {{1, 1, 0}, u"\"HKLM\\Software\\X\" \"Name\" exact", 0, {u"HKLM\\Software\\X", u"Name", u"exact"}},
      {{1, 1, 0}, u"\"HKLM\\Software\\X\" \"Name\" two words", 0, {u"HKLM\\Software\\X", u"Name", u"two"}},
      {{1, 1, 0}, u"\"a\" \"b\" \t word  ", 0, {u"a", u"b", u"word"}},
      // A tab does not end a word; only a blank does.
      {{1, 1, 0}, u"\"a\" \"b\" word\tx y", 0, {u"a", u"b", u"word\tx"}},
      // A missing quoted token ends the walk early, with success.
      {{1, 1, 0}, u"\"HKLM\\Software\\X\"", 0, {u"HKLM\\Software\\X"}},
      {{1, 1, 0}, u"\"a\" \"b", 0, {u"a"}},
      // A missing word or operator fails.
      {{1, 1, 0}, u"\"a\" \"b\"   ", kErrorBadFormat, {u"a", u"b"}},
      {{1, 2, 1}, u"\"a\" find \"b\"", 0, {u"a", u"find", u"b"}},
      {{1, 2}, u"\"a\" ==", kErrorBadFormat, {u"a"}},
      {{1, 2}, u"\"a\" ===== x", kErrorBadFormat, {u"a"}},
      // Unknown kinds.
      {{1, 5}, u"\"a\" b", kErrorInvalidParameter, {u"a"}},
  };
  for (const ListCase& c : cases) {
    WStringArray out{u"left over"};
    EXPECT_EQ(ParseByShapeList(c.text, c.kinds, &out), c.code) << ToUtf8(c.text);
    EXPECT_EQ(out, c.strings) << ToUtf8(c.text);
  }
}

TEST(SplitText, KeepsEmptyPiecesAndTheLastOne) {
  const struct {
    WString text;
    char16_t separator;
    WStringArray pieces;
  } cases[] = {
      {u"x86,x64", u',', {u"x86", u"x64"}},
      {u"a,,b,", u',', {u"a", u"", u"b", u""}},
      {u"", u',', {u""}},
      {u" a , b ", u',', {u" a ", u" b "}},
      {u"explorer.exe=shell32.dll", u'=', {u"explorer.exe", u"shell32.dll"}},
  };
  for (const auto& c : cases) {
    WStringArray out{u"left over"};
    SplitText(c.text, c.separator, &out);
    EXPECT_EQ(out, c.pieces) << ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace solvix
