// Every keyword the rules may use, as the rule authors' reference lists it:
// each one is registered by its family with the condition flag and the forms
// listed here, and the families register nothing else. The engine keeps no
// list of its own: this reference is the one copy outside the rows.
#include <gtest/gtest.h>

#include <set>

#include "checks/check_families.h"
#include "checks/common/line_judge.h"
#include "engine/keyword_registry.h"
#include "engine/trouble_context.h"

namespace solvix {
namespace {

// Checks the registry that RegisterCheckFamilies fills against a written reference, in both
// directions: what is listed must be registered, and what is registered must be listed. Further
// tests look at the shape texts of the declarations, at a second registration, and at keywords
// asked for a form they lack. Each test fills a registry of its own, because registering the
// families twice in one registry is an error. A keyword added, dropped or given other forms
// therefore needs a change in the table here and in the expected count.
struct Listed {
  // Written bare, as the registry declares it; the "_and" belongs to the rule line and is not part
  // of the name.
  const char16_t* name;
  // True for keywords that decide something in a block; these are the ones a line can use with
  // "_and".
  bool condition;
  CheckForms forms;
};

// The reference list, in its order. kLive also stands for "no report form".
constexpr Listed kReference[] = {
    {u"id", false, CheckForms::kSame},
    {u"product", false, CheckForms::kSame},
    {u"description", false, CheckForms::kSame},
    {u"compare_file_version", true, CheckForms::kBoth},
    {u"compare_file_attribute", true, CheckForms::kBoth},
    {u"exist_file", true, CheckForms::kBoth},
    {u"not_exist_file", true, CheckForms::kBoth},
    {u"exist_regkey", true, CheckForms::kBoth},
    {u"not_exist_regkey", true, CheckForms::kLive},
    {u"exist_regvalue", true, CheckForms::kBoth},
    {u"not_exist_regvalue", true, CheckForms::kLive},
    {u"compare_regvalue_sz", true, CheckForms::kBoth},
    {u"compare_regvalue_dword", true, CheckForms::kBoth},
    {u"compare_file_timestamp", true, CheckForms::kLive},
    {u"exist_process", true, CheckForms::kBoth},
    {u"exist_process_and_module", true, CheckForms::kBoth},
    {u"not_exist_process", true, CheckForms::kBoth},
    {u"exist_inject", true, CheckForms::kBoth},
    {u"not_exist_inject", true, CheckForms::kBoth},
    {u"exist_install", true, CheckForms::kBoth},
    {u"ie", true, CheckForms::kBoth},
    {u"can_not_create_file", true, CheckForms::kLive},
    {u"can_not_create_regkey", true, CheckForms::kBoth},
    {u"can_not_create_regvalue", true, CheckForms::kBoth},
    {u"can_not_execute", true, CheckForms::kLive},
    {u"can_not_download_http_file", true, CheckForms::kLive},
    {u"installpath", false, CheckForms::kBoth},
    {u"check_memory", true, CheckForms::kBoth},
    {u"check_os", true, CheckForms::kLive},
    {u"exist_lsp", true, CheckForms::kBoth},
    {u"exist_system_event", true, CheckForms::kBoth},
    {u"exist_run_under_path", true, CheckForms::kBoth},
    {u"exist_z5engine_log", true, CheckForms::kBoth},
    {u"exist_v5ez2007_event_log", true, CheckForms::kBoth},
    {u"check_wmi", true, CheckForms::kBoth},
    {u"exist_file_description", true, CheckForms::kLive},
    {u"check_datetime", true, CheckForms::kLive},
    {u"check_temppath", true, CheckForms::kLive},
    {u"exist_qrntrace_log", true, CheckForms::kBoth},
    {u"exist_freshlane_log", true, CheckForms::kBoth},
    {u"compare_string", true, CheckForms::kSame},
    {u"exist_api", true, CheckForms::kLive},
    {u"not_exist_api", true, CheckForms::kLive},
    {u"exist_kernel_object", true, CheckForms::kLive},
    {u"not_exist_kernel_object", true, CheckForms::kLive},
    {u"is_service_running", true, CheckForms::kBoth},
    {u"is_not_service_running", true, CheckForms::kBoth},
    {u"exist_untrusted_publisher", true, CheckForms::kBoth},
    {u"find_regkey", true, CheckForms::kLive},
    {u"exist_hosts", true, CheckForms::kBoth},
    {u"compare_file_size", true, CheckForms::kBoth},
    {u"exist_unsigned_running_svc", true, CheckForms::kReport},
    {u"is_service_signed", true, CheckForms::kReport},
    {u"is_service_unsigned", true, CheckForms::kReport},
    {u"compare_product_buildver", true, CheckForms::kReport},
    {u"is_service_registered", true, CheckForms::kReport},
    {u"is_not_service_registered", true, CheckForms::kReport},
    {u"exist_qrntrace_log_twoline", true, CheckForms::kReport},
    {u"check_systemtime", true, CheckForms::kLive},
    {u"check_special_folder", true, CheckForms::kLive},
    {u"can_not_connect_url", true, CheckForms::kLive},
    {u"check_start_type", true, CheckForms::kLive},
    {u"find_service_running", true, CheckForms::kLive},
    {u"can_connect_url", true, CheckForms::kLive},
    {u"is_conficker_check", true, CheckForms::kLive},
    {u"is_exist_remove_regvalue", true, CheckForms::kLive},
    {u"is_service_starttype", true, CheckForms::kLive},
    {u"check_compatibility_list", true, CheckForms::kLive},
    {u"check_policy_file", true, CheckForms::kLive},
    {u"check_tdi", true, CheckForms::kLive},
    {u"check_processor_arch", true, CheckForms::kLive},
};

TEST(KeywordFamilies, EveryKeywordOfTheRulesIsRegisteredWithItsFlagAndForms) {
  CKeywordHandlerMgr registry;
  ASSERT_EQ(RegisterCheckFamilies(registry), kErrorSuccess);
  // A set is used so that a name listed twice collapses into one and shows up as a wrong count
  // below.
  std::set<WString> listed;
  for (const Listed& keyword : kReference) {
    listed.emplace(keyword.name);
    const KeywordDecl* decl = registry.Declaration(keyword.name);
    // The test stops here on a missing keyword, since the next two lines read through the pointer.
    ASSERT_NE(decl, nullptr) << ToUtf8(keyword.name) << " is not registered";
    EXPECT_EQ(decl->m_bCondition, keyword.condition) << ToUtf8(keyword.name);
    EXPECT_EQ(decl->m_eForms, keyword.forms) << ToUtf8(keyword.name);
  }
  EXPECT_EQ(listed.size(), 71u);
  const std::vector<const KeywordDecl*> rows = registry.Declarations();
  // Every listed name was found above, so equal counts already leave no room for an extra row; the
  // loop that follows names the row if there is one.
  EXPECT_EQ(rows.size(), listed.size());
  for (const KeywordDecl* row : rows) EXPECT_EQ(listed.count(WString(row->m_strName)), 1u) << ToUtf8(row->m_strName);
}

// The rule tools judge parameter texts by the shape a declaration names, so
// a shape written in capitals must name a parser; the keywords that split
// their own lists describe them in words.
TEST(KeywordFamilies, EveryShapeInCapitalsNamesAParser) {
  CKeywordHandlerMgr registry;
  ASSERT_EQ(RegisterCheckFamilies(registry), kErrorSuccess);
  int parsed = 0;
  for (const KeywordDecl* decl : registry.Declarations()) {
    const std::string text(decl->m_szShape);
    // The head is what stands before the first colon, comma or blank: "SZ_COMPARE_NORMAL: ..."
    // gives SZ_COMPARE_NORMAL. A text with none of these is taken whole.
    const std::string head = text.substr(0, text.find_first_of(":, "));
    // One small letter or digit is enough to make the head plain words, and an empty head does not
    // count as capitals.
    const bool capitals = !head.empty() && head.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_+") == std::string::npos;
    const std::optional<DeclaredShape> shape = ShapeOf(*decl);
    // This works in both directions: capitals without a parser fail, and so does a shape found for
    // a description in words.
    EXPECT_EQ(shape.has_value(), capitals) << ToUtf8(decl->m_strName) << ": " << text;
    if (shape) ++parsed;
  }
  // Guards against an empty success: if ShapeOf found nothing and the rows held only words, the
  // loop would pass without having tested a parser.
  EXPECT_GT(parsed, 50);
  // The "+" asks for at least one string, so the minimum is 1. A list such as "SZ, operator, SZ"
  // becomes the normal shape with a minimum of its three elements. Capitals alone do not suffice:
  // "SZ_SZZ" names no parser, and "SZ, number" has an element that is not accepted.
  const struct {
    const char* text;
    std::optional<std::int32_t> shape;
    std::size_t minStrings;
  } cases[] = {
      {"SZ_COMPARE_NORMAL: \"version\" op a.b.c.d", kShapeSzCompareNormal, 0},
      {"MULTI_SZ+: text, ... (one at least)", kShapeMultiSz, 1},
      {"SZ_SZ", kShapeSzSz, 0},
      {"whole", std::nullopt, 0},
      {"SZ_SZZ", std::nullopt, 0},
      {"SZ, SZ, bare word", kShapeNormal, 3},
      {"SZ, operator, SZ", kShapeNormal, 3},
      {"SZ, number", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    KeywordDecl decl;
    decl.m_szShape = c.text;
    const std::optional<DeclaredShape> shape = ShapeOf(decl);
    // Both sides must agree before going on, because c.shape is read below without another test.
    ASSERT_EQ(shape.has_value(), c.shape.has_value()) << c.text;
    if (shape) {
      EXPECT_EQ(shape->m_nShape, *c.shape) << c.text;
      EXPECT_EQ(shape->m_nMinStrings, c.minStrings) << c.text;
      // The part after the colon is explanation and may hold commas too, as in "MULTI_SZ+: text,
      // ...", so it is cut off before looking for a list.
      const std::string head = std::string(c.text).substr(0, std::string(c.text).find(':'));
      // Both lists in the table have three elements, hence the fixed 3; a list of another length
      // would need its own expected number.
      EXPECT_EQ(shape->m_arrElements.size(), head.find(", ") == std::string::npos ? 0u : 3u) << c.text;
    }
  }
}

// The refusal names the row it stopped at: the first of the first family.
TEST(KeywordFamilies, AFamilyRegisteredTwiceIsRefused) {
  CKeywordHandlerMgr registry;
  WString refused;
  ASSERT_EQ(RegisterCheckFamilies(registry, &refused), kErrorSuccess);
  // A registration that succeeds leaves the name empty, so a name found after the next call comes
  // from that call.
  EXPECT_EQ(refused, u"");
  EXPECT_EQ(RegisterCheckFamilies(registry, &refused), kErrorAlreadyExists);
  EXPECT_EQ(refused, u"exist_regkey");
}

// An entry a keyword has no form for answers 50 before anything else, even
// in a block that is already decided; the entries it has run their gates.
TEST(KeywordFamilies, AnEntryWithoutAFormAnswersNotSupportedEvenInADecidedBlock) {
  CKeywordHandlerMgr registry;
  ASSERT_EQ(RegisterCheckFamilies(registry), kErrorSuccess);
  for (const KeywordDecl* row : registry.Declarations()) {
    // Rows without the condition flag have no "_and" entry, which is what this test calls.
    if (!row->m_bCondition) continue;
    const WString name(row->m_strName);
    for (const RunKind kind : {RunKind::kLive, RunKind::kReport}) {
      // A live run is served unless the keyword has a report form alone, and a report run unless
      // it has a live form alone. kBoth and kSame are served in both.
      const bool served = kind == RunKind::kLive ? row->m_eForms != CheckForms::kReport
                                                 : row->m_eForms != CheckForms::kLive;
      // There is no environment behind this context, so a handler that went on to its real test
      // would have nothing to work with.
      CTroubleContext context(nullptr);
      context.m_nAnd = 0;  // an earlier "_and" check failed
      // A lone "x" does not fit many of these keywords, and still the expected answer is success:
      // in a decided block the line is passed over before its parameters are judged.
      const ErrorCode code = registry.RunKeyword(kind, &context, name + u"_and", u"\"x\"");
      EXPECT_EQ(code, served ? kErrorSuccess : kErrorNotSupported) << ToUtf8(name) << " kind " << int(kind);
      // Neither the refusal nor the skipped line may touch the flag; the block stays failed.
      EXPECT_EQ(context.m_nAnd, 0) << ToUtf8(name);
    }
  }
}

}  // namespace
}  // namespace solvix
