/*
 * Checks how the keyword registry accepts rows and how it carries out the lines of a rule file. A
 * spy handler stands in for real checks and notes the entry, mode and parameters it was called
 * with, so a test can tell a refused line from one that reached the wrong handler. Block keywords
 * need no spy: their effect is read back from the trouble context they fill. Both ways to run a
 * line, RunKeyword and RunProductKeyword, go through the same registry, and the last test pins
 * down where they differ, in the language left in the context.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/variable_mgr.h"

namespace solvix {
namespace {

// Remembers which entry ran and in which mode.
class CSpyHandler : public IKeywordHandler {
 public:
  enum class Entry { kNone, kSystem, kReport };
  Entry entry = Entry::kNone;
  // Stays -1 until an entry runs; a test compares it only where it expects an entry to have run.
  std::int32_t mode = -1;
  WString params;

  ErrorCode CheckSystem(CTroubleContext*, const WString& p, std::int32_t m) override {
    entry = Entry::kSystem;
    mode = m;
    params = p;
    return kErrorSuccess;
  }
  ErrorCode CheckReport(CTroubleContext*, const WString& p, std::int32_t m) override {
    entry = Entry::kReport;
    mode = m;
    params = p;
    return kErrorSuccess;
  }
};

// The engine declares only the block keywords; every check comes with its
// family's rows (tests/checks/keyword_families_test.cpp holds them to the
// rules' reference).
TEST(KeywordRegistry, KnowsOnlyTheBlockKeywordsOfItsOwn) {
  CKeywordHandlerMgr registry;
  std::set<WString> names;
  for (const KeywordDecl* row : registry.Declarations()) {
    // Collecting into a set leaves the order of the declarations free.
    names.emplace(row->m_strName);
    EXPECT_FALSE(row->m_bCondition) << ToUtf8(row->m_strName);
    EXPECT_EQ(row->m_eForms, CheckForms::kSame) << ToUtf8(row->m_strName);
  }
  EXPECT_EQ(names, (std::set<WString>{u"description", u"id", u"product"}));
}

// A row whose name no keyword text reaches could never run: a suffix would
// be cut from the text, and every text beginning with "description" (any
// case) names the description keyword.
TEST(KeywordRegistry, RefusesRowsThatNoKeywordTextReaches) {
  CKeywordHandlerMgr registry;
  // The rows have false as second field, like installpath, so a suffixed name is refused even for
  // a keyword that takes no suffix itself. "Description" differs from the block keyword only in
  // case and is refused too.
  for (const char16_t* name : {u"", u"exist_file_and", u"installpath_or", u"description_en_us", u"Description"}) {
    EXPECT_EQ(registry.Register({name, false}, std::make_unique<CSpyHandler>()), kErrorInvalidParameter)
        << ToUtf8(name);
    EXPECT_FALSE(registry.IsRegistered(name)) << ToUtf8(name);
  }
  // The same kind of row with a reachable name is accepted, so the refusals above come from the
  // names.
  EXPECT_EQ(registry.Register({u"installpath", false}, std::make_unique<CSpyHandler>()), kErrorSuccess);

  // A declaration's factory makes the handler and sees its row.
  static bool madeFromRow = false;
  // The flag is static so that the factory can set it without a capture.
  const KeywordDecl decl{u"check_os", true, CheckForms::kLive, true, "list", [](const KeywordDecl& row) {
                           madeFromRow = row.m_strName == u"check_os" && row.m_eForms == CheckForms::kLive;
                           return std::unique_ptr<IKeywordHandler>(std::make_unique<CSpyHandler>());
                         }};
  // The second row has neither a factory nor a handler. RegisterAll then reports an error, but the
  // row before it stays registered: a failed call does not undo what it has added.
  const KeywordDecl family[] = {decl, {u"no_such_check"}};
  EXPECT_EQ(registry.RegisterAll(family), kErrorInvalidParameter);
  EXPECT_TRUE(madeFromRow);
  ASSERT_NE(registry.Declaration(u"check_os"), nullptr);
  // Comparing with a std::string compares the characters, not addresses.
  EXPECT_EQ(registry.Declaration(u"check_os")->m_szShape, std::string("list"));
  EXPECT_EQ(registry.Declaration(u"no_such_check"), nullptr);
}

TEST(KeywordRegistry, RegistersOnlyKeywordsOfTheTable) {
  CKeywordHandlerMgr registry;
  EXPECT_TRUE(registry.IsRegistered(u"id"));
  EXPECT_TRUE(registry.IsRegistered(u"product"));
  EXPECT_TRUE(registry.IsRegistered(u"description"));
  EXPECT_FALSE(registry.IsRegistered(u"exist_file"));

  EXPECT_EQ(registry.Register({u"exist_file_or"}, std::make_unique<CSpyHandler>()), kErrorInvalidParameter);
  EXPECT_EQ(registry.Register({u"exist_file"}, nullptr), kErrorInvalidParameter);
  // Succeeds only if the refused null handler just before left no entry behind; otherwise the name
  // would count as taken, as it does in the next call.
  EXPECT_EQ(registry.Register({u"exist_file"}, std::make_unique<CSpyHandler>()), kErrorSuccess);
  EXPECT_EQ(registry.Register({u"exist_file"}, std::make_unique<CSpyHandler>()), kErrorAlreadyExists);
  EXPECT_TRUE(registry.IsRegistered(u"exist_file"));
}

// One keyword text and kind of run, with the result expected of it. Where no entry should run,
// mode is -1 and is not compared.
struct RunCase {
  WString keyword;
  RunKind kind;
  ErrorCode code;
  CSpyHandler::Entry entry;  // of the spy that should have run (exist_file or installpath)
  std::int32_t mode;
};

// The text is split into a name and a suffix: "exist_file_and" runs exist_file with kModeAnd. A
// known name gives kErrorBadFormat when its suffix is missing (exist_file) or not allowed
// (installpath_and). A text that matches no name gives kErrorProcNotFound, be it through case, a
// trailing space or nothing before the suffix. Live and verify runs use the system entry, report
// runs the report entry, and a find run has none.
TEST(KeywordRegistry, SplitsSuffixesAndChoosesTheEntry) {
  using Entry = CSpyHandler::Entry;
  const RunCase cases[] = {
      {u"exist_file_and", RunKind::kLive, 0, Entry::kSystem, kModeAnd},
      {u"exist_file_or", RunKind::kLive, 0, Entry::kSystem, kModeOr},
      {u"exist_file_and", RunKind::kVerify, 0, Entry::kSystem, kModeAnd},
      {u"exist_file_or", RunKind::kReport, 0, Entry::kReport, kModeOr},
      {u"exist_file_and", RunKind::kFind, kErrorProcNotFound, Entry::kNone, -1},
      {u"exist_file", RunKind::kLive, kErrorBadFormat, Entry::kNone, -1},
      {u"exist_file_AND", RunKind::kLive, kErrorProcNotFound, Entry::kNone, -1},
      {u"exist_file_and ", RunKind::kLive, kErrorProcNotFound, Entry::kNone, -1},
      {u"Exist_file_and", RunKind::kLive, kErrorProcNotFound, Entry::kNone, -1},
      {u"_and", RunKind::kLive, kErrorProcNotFound, Entry::kNone, -1},
      {u"_or", RunKind::kLive, kErrorProcNotFound, Entry::kNone, -1},
      {u"installpath", RunKind::kLive, 0, Entry::kSystem, kModePlain},
      {u"installpath", RunKind::kReport, 0, Entry::kReport, kModePlain},
      {u"installpath_and", RunKind::kLive, kErrorBadFormat, Entry::kNone, -1},
      {u"installpath_or", RunKind::kReport, kErrorBadFormat, Entry::kNone, -1},
  };
  for (const RunCase& c : cases) {
    // Lines of product files and of trouble files must give the same result in every row.
    for (const bool productFile : {false, true}) {
      CKeywordHandlerMgr registry;
      auto fileSpy = std::make_unique<CSpyHandler>();
      auto pathSpy = std::make_unique<CSpyHandler>();
      // Register takes ownership of the spies, so their addresses are kept before the moves. They
      // are read only while this pass's registry is alive.
      CSpyHandler* file = fileSpy.get();
      CSpyHandler* path = pathSpy.get();
      ASSERT_EQ(registry.Register({u"exist_file"}, std::move(fileSpy)), kErrorSuccess);
      ASSERT_EQ(registry.Register({u"installpath", false}, std::move(pathSpy)), kErrorSuccess);
      CCheckEnv env;
      CTroubleContext context(&env);
      const WString params = u"\"x\"";
      const ErrorCode code = productFile ? registry.RunProductKeyword(c.kind, &context, c.keyword, params)
                                         : registry.RunKeyword(c.kind, &context, c.keyword, params);
      EXPECT_EQ(code, c.code) << ToUtf8(c.keyword);
      // Texts that name neither keyword, such as "_and", fall to the file spy; their rows expect
      // kNone, so both spies must then be untouched.
      const CSpyHandler* ran = StartsWith(c.keyword, u"installpath") ? path : file;
      const CSpyHandler* idle = ran == path ? file : path;
      EXPECT_EQ(ran->entry, c.entry) << ToUtf8(c.keyword);
      EXPECT_EQ(idle->entry, Entry::kNone) << ToUtf8(c.keyword);
      if (c.entry != Entry::kNone) {
        EXPECT_EQ(ran->mode, c.mode) << ToUtf8(c.keyword);
        EXPECT_EQ(ran->params, params);
      }
    }
  }
}

TEST(KeywordRegistry, BlockKeywordsFillTheContext) {
  CKeywordHandlerMgr registry;
  CCheckEnv env;
  CTroubleContext context(&env);
  for (const RunKind kind : {RunKind::kLive, RunKind::kReport, RunKind::kVerify}) {
    context.Reset();
    EXPECT_EQ(registry.RunKeyword(kind, &context, u"id", u"Q-1001"), 0u);
    EXPECT_EQ(registry.RunKeyword(kind, &context, u"product", u"Vaultline"), 0u);
    EXPECT_EQ(registry.RunKeyword(kind, &context, u"description_en_us", u"Engine stopped"), 0u);
    // Unlike exist_file, description is matched in any case, and a dot separates the language as
    // well as an underscore does. The language is stored in lower case: "KO_KR" is found as
    // "ko_kr".
    EXPECT_EQ(registry.RunKeyword(kind, &context, u"DESCRIPTION.KO_KR", u"엔진 중지"), 0u);
    EXPECT_EQ(context.m_strId, u"Q-1001");
    EXPECT_EQ(context.m_strProduct, u"Vaultline");
    EXPECT_EQ(context.Description(u"en_us"), u"Engine stopped");
    EXPECT_EQ(context.Description(u"ko_kr"), u"엔진 중지");
    // Both descriptions are kept, while m_strLang holds the language of the latest one.
    EXPECT_EQ(context.m_strLang, u"ko_kr");
  }
  // Empty parameters are bad lines; a plain "description" has an empty language.
  EXPECT_EQ(registry.RunKeyword(RunKind::kLive, &context, u"id", u""), kErrorBadFormat);
  EXPECT_EQ(registry.RunKeyword(RunKind::kLive, &context, u"product", u""), kErrorBadFormat);
  EXPECT_EQ(registry.RunKeyword(RunKind::kLive, &context, u"description_en_us", u""), kErrorBadFormat);
  EXPECT_EQ(registry.RunKeyword(RunKind::kLive, &context, u"description", u"no language"), 0u);
  EXPECT_EQ(context.m_strLang, u"");
  EXPECT_EQ(context.Description(u""), u"no language");
  // Block keywords take no suffix.
  EXPECT_EQ(registry.RunKeyword(RunKind::kLive, &context, u"product_and", u"x"), kErrorBadFormat);
  EXPECT_EQ(registry.RunKeyword(RunKind::kLive, &context, u"id_or", u"x"), kErrorBadFormat);
  // A find run refuses even a block keyword that the other kinds accept.
  EXPECT_EQ(registry.RunKeyword(RunKind::kFind, &context, u"id", u"x"), kErrorProcNotFound);
}

TEST(KeywordRegistry, DescriptionIsKeptOnlyWhileTheBlockCanBeFound) {
  CKeywordHandlerMgr registry;
  CCheckEnv env;
  CTroubleContext context(&env);
  // A description is stored only if the block is not finished and its and-flag is not 0; -1 and 1
  // both let it through. A finished block ignores it even with the flag at 1.
  const struct {
    bool finished;
    std::int32_t andFlag;
    bool stored;
  } cases[] = {{false, -1, true}, {false, 1, true}, {false, 0, false}, {true, -1, false}, {true, 1, false}};
  for (const auto& c : cases) {
    context.Reset();
    // The earlier text shows whether the line replaced it or was ignored, since the return code is
    // 0 in both cases.
    context.m_mapDescriptions[u"en_us"] = u"earlier";
    context.m_bFinished = c.finished;
    context.m_nAnd = c.andFlag;
    EXPECT_EQ(registry.RunKeyword(RunKind::kLive, &context, u"description_en_us", u"later"), 0u);
    EXPECT_EQ(context.Description(u"en_us"), c.stored ? u"later" : u"earlier");
  }
}

TEST(KeywordRegistry, ProductLinesClearTheLanguageOfOtherKeywords) {
  CKeywordHandlerMgr registry;
  CCheckEnv env;
  CTroubleContext context(&env);
  context.m_strLang = u"en_us";
  registry.RunKeyword(RunKind::kLive, &context, u"product", u"Vaultline");
  EXPECT_EQ(context.m_strLang, u"en_us");
  // RunProductKeyword empties m_strLang where RunKeyword, just above, left "en_us" in place. A
  // description line still ends with its own language set.
  registry.RunProductKeyword(RunKind::kLive, &context, u"product", u"Vaultline");
  EXPECT_EQ(context.m_strLang, u"");
  registry.RunProductKeyword(RunKind::kLive, &context, u"description_ko_kr", u"제품");
  EXPECT_EQ(context.m_strLang, u"ko_kr");
  // The language is cleared even when the keyword is unknown and the call fails.
  EXPECT_EQ(registry.RunProductKeyword(RunKind::kLive, &context, u"no_such_keyword", u"x"), kErrorProcNotFound);
  EXPECT_EQ(context.m_strLang, u"");
}

}  // namespace
}  // namespace solvix
