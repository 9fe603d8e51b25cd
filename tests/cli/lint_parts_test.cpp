// The parts of `rules lint` in process: which files its arguments name, the
// judge's findings over a file and a data folder, and the text and SARIF
// its writers make of findings. The program as a whole is run in
// rules_lint_cli_test.cpp.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "checks/check_families.h"
#include "cli/commands.h"
#include "cli/lint_files.h"
#include "cli/lint_findings.h"
#include "cli/lint_judge.h"
#include "cli/lint_output.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

namespace fs = std::filesystem;
using cli::LintFile;
using cli::LintFinding;
using cli::LintSeverity;
using testing::TempDir;

// Plain rules as the bundled ones are kept: lines end with CR LF.
std::string CrLf(const std::string& text) {
  // Only LF is looked at, so the text passed in must have bare LF ends: "a\nb" becomes "a\r\nb",
  // but a text that already holds CR LF would come out with two CRs.
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

void MakeFolder(const TempDir& dir, const std::string& name) { fs::create_directories(dir.path() / name); }

// Writes a file below the folder, making the folders on its way.
void Put(const TempDir& dir, const std::string& name, const std::string& bytes) {
  // A name such as "Troubles/a.txt" needs its folder before the write. For a bare name the parent
  // is the test's folder, which exists already, and create_directories accepts that.
  fs::create_directories((dir.path() / name).parent_path());
  dir.Write(name, bytes);
}

// ---- finding the files ----

// A found file as "display|p" (p: the product file), the display relative
// to the test's folder.
std::vector<std::string> Shown(const std::vector<LintFile>& files, const std::string& base) {
  std::vector<std::string> shown;
  for (const LintFile& f : files) {
    std::string display = f.m_strDisplay;
    // rfind with position 0 is a prefix test. The separator after the base stays, so a file
    // directly in the folder shows as "/a.txt". A display that does not start with the base is
    // kept whole, so the mismatch is visible when a test fails.
    if (display.rfind(base, 0) == 0) display = display.substr(base.size());
    shown.push_back(display + (f.m_bProductFile ? "|p" : ""));
  }
  return shown;
}

TEST(LintFiles, ArgumentsNameTheFilesAsTheyStandOrTheRuleTextOfAFolder) {
  const struct {
    const char* what;
    std::function<void(const TempDir&)> make;
    // It is added to the base without a separator, so each non-empty one brings its own. The
    // expected files repeat that separator, which pins that a backslash given by the caller is
    // displayed as a backslash.
    std::string arg;  // below the test's folder ("" is the folder itself)
    ErrorCode error;
    std::vector<std::string> files;
  } cases[] = {
      {"a file as it stands, whatever its name",
       [](const TempDir& d) { Put(d, "rules.ini", "id=T-1\n"); },
       "/rules.ini",
       kErrorSuccess,
       {"/rules.ini"}},
      {"a product file by its name, in any case",
       [](const TempDir& d) { Put(d, "Product.TXT", "product=x\n"); },
       "\\Product.TXT",
       kErrorSuccess,
       {"\\Product.TXT|p"}},
      {"a product file after a forward slash",
       [](const TempDir& d) { Put(d, "product.txt", "product=x\n"); },
       "/product.txt",
       kErrorSuccess,
       {"/product.txt|p"}},
      {"a data folder: product.txt, then Troubles/*.txt sorted; folders and other files left out",
       [](const TempDir& d) {
         // The Troubles folder makes this a data folder, so loose.txt beside it is not taken.
         // Troubles/product.txt is listed without "|p": below Troubles the name does not make it
         // the product file. The folder named folder.txt shows that the ending alone is not
         // enough.
         Put(d, "product.txt", "");
         Put(d, "Troubles/b.txt", "");
         Put(d, "Troubles/a.txt", "");
         Put(d, "Troubles/notes.md", "");
         Put(d, "Troubles/product.txt", "");
         Put(d, "loose.txt", "");
         MakeFolder(d, "Troubles/folder.txt");
       },
       "",
       kErrorSuccess,
       {"/product.txt|p", "/Troubles/a.txt", "/Troubles/b.txt", "/Troubles/product.txt"}},
      {"any other folder: its product.txt first, once",
       [](const TempDir& d) {
         // The files are put out of order, so the expected list shows the sorting: product.txt
         // ahead of a.txt although "a" sorts first, and only once although it also ends in .txt.
         Put(d, "x.txt", "");
         Put(d, "product.txt", "");
         Put(d, "a.txt", "");
         Put(d, "a.db", "");
       },
       "",
       kErrorSuccess,
       {"/product.txt|p", "/a.txt", "/x.txt"}},
      {"a trailing separator is not shown",
       [](const TempDir& d) { Put(d, "a.txt", ""); },
       "/",
       kErrorSuccess,
       {"/a.txt"}},
      {"a data folder without rule text", [](const TempDir& d) { MakeFolder(d, "Troubles"); }, "", kErrorSuccess, {}},
      {"nothing at the path", [](const TempDir&) {}, "/missing.txt", kErrorFileNotFound, {}},
#ifndef _WIN32
      // Special files are found as files; reading them is the judge's
      // business (see LintJudge.FilesThatCannotBeReadAreOneFindingEach).
      {"a pipe and a loop of links among the rule text",
       [](const TempDir& d) {
         // The ASSERT macros return from the enclosing function, here the lambda. A failure is
         // recorded, but the case goes on to FindLintFiles.
         ASSERT_EQ(::mkfifo((d.path() / "pipe.txt").c_str(), 0600), 0);
         // A link can be made before its target exists, which is what lets two links point at each
         // other.
         fs::create_symlink(d.path() / "loop-b.txt", d.path() / "loop-a.txt");
         fs::create_symlink(d.path() / "loop-a.txt", d.path() / "loop-b.txt");
       },
       "",
       kErrorSuccess,
       {"/loop-a.txt", "/loop-b.txt", "/pipe.txt"}},
      {"a loop of links named as the argument",
       [](const TempDir& d) {
         fs::create_symlink(d.path() / "loop-b.txt", d.path() / "loop-a.txt");
         fs::create_symlink(d.path() / "loop-a.txt", d.path() / "loop-b.txt");
       },
       "/loop-a.txt",
       kErrorCantResolveFilename,
       {}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so files of an earlier case cannot turn up in a later listing.
    TempDir dir;
    c.make(dir);
    const std::string base = ToUtf8(dir.W());
    std::vector<LintFile> files;
    EXPECT_EQ(cli::FindLintFiles(base + c.arg, &files), c.error);
    EXPECT_EQ(Shown(files, base), c.files);
    for (const LintFile& f : files) {
      // The platform opens what the display names.
      std::string opened = ToUtf8(f.m_strPath);
      // Display and path may differ in their separators, so both are brought to forward slashes
      // and only the rest is compared.
      std::string shown = f.m_strDisplay;
      std::replace(opened.begin(), opened.end(), '\\', '/');
      std::replace(shown.begin(), shown.end(), '\\', '/');
      EXPECT_EQ(opened, shown);
    }
  }
}

// FindLintFiles adds to the list it is given, so several arguments can share one list. The exact
// comparison at the end shows both halves: the failed call neither clears a.txt nor adds an entry
// of its own.
TEST(LintFiles, FilesFoundBeforeAnErrorStay) {
  TempDir dir;
  Put(dir, "a.txt", "");
  std::vector<LintFile> files;
  const std::string base = ToUtf8(dir.W());
  ASSERT_EQ(cli::FindLintFiles(base + "/a.txt", &files), kErrorSuccess);
  EXPECT_NE(cli::FindLintFiles(base + "/b.txt", &files), kErrorSuccess);
  EXPECT_EQ(Shown(files, base), std::vector<std::string>{"/a.txt"});
}

#ifndef _WIN32
// A folder that cannot be listed adds nothing. Root lists any folder, so
// the case holds only where the denial does.
TEST(LintFiles, AFolderThatCannotBeListedAddsNothing) {
  TempDir dir;
  Put(dir, "Troubles/a.txt", "");
  ASSERT_EQ(::chmod((dir.path() / "Troubles").c_str(), 0), 0);
  std::error_code ec;
  // The constructor with an error code reports a refusal instead of throwing. No error here means
  // the mode bits do not bind this user, and the case would prove nothing.
  fs::directory_iterator probe(dir.path() / "Troubles", ec);
  if (!ec) {
    ::chmod((dir.path() / "Troubles").c_str(), 0700);
    GTEST_SKIP() << "this user lists a folder without the right to (root)";
  }
  std::vector<LintFile> files;
  // EXPECT rather than ASSERT from here on: a failure must not leave the test before the folder's
  // mode is restored below, or the folder would stay unlistable for whoever cleans up.
  EXPECT_EQ(cli::FindLintFiles(ToUtf8(dir.W()), &files), kErrorSuccess);
  EXPECT_TRUE(files.empty());
  ::chmod((dir.path() / "Troubles").c_str(), 0700);
}
#endif

TEST(LintFiles, TheDataFolderIsTheOptionElseTheOneTheFirstArgumentBelongsTo) {
  TempDir dir;
  // Three folders for three outcomes: data has a product file and Troubles, guides has only a
  // Guide folder beside its rules, and bare has neither, so no data folder is found for it.
  Put(dir, "data/product.txt", "");
  Put(dir, "data/Troubles/a.txt", "");
  Put(dir, "guides/Guide/BRVDG-T-1/en_us/BRVDG-T-1.html", "");
  Put(dir, "guides/rules.txt", "");
  Put(dir, "bare/rules.txt", "");
  const std::string base = ToUtf8(dir.W());
  const WString data = dir.W("data");
  const struct {
    // An empty option stands for one that was not given, and the first argument then decides. A
    // given option wins even when the first argument lies in a real data folder, and its trailing
    // slash is dropped.
    std::string option;
    std::string first;
    std::optional<WString> folder;
  } cases[] = {
      {base + "/elsewhere/", base + "/data", dir.W("elsewhere")},  // as given, even where nothing is
      {"", base + "/data", data},
      {"", base + "/data/", data},
      {"", base + "\\data\\Troubles", data},
      {"", base + "\\data\\Troubles\\a.txt", data},
      {"", base + "/data/Troubles", data},
      {"", base + "/data/Troubles/a.txt", data},
      {"", base + "/data/product.txt", data},
      {"", base + "/guides/rules.txt", dir.W("guides")},  // a Guide folder is enough
      {"", base + "/bare/rules.txt", std::nullopt},
      {"", base + "/bare", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + " | " + c.first);
    const std::optional<WString> found = cli::FindLintDataFolder(c.option, c.first);
    // This has to be fatal: once it holds, a found folder means an expected one too, so the
    // dereference of c.folder below is valid.
    ASSERT_EQ(found.has_value(), c.folder.has_value());
    if (!found) continue;
    // The folder as the platform opens it: either separator.
    WString got = *found;
    WString want = *c.folder;
    std::replace(got.begin(), got.end(), u'\\', u'/');
    std::replace(want.begin(), want.end(), u'\\', u'/');
    EXPECT_EQ(ToUtf8(got), ToUtf8(want));
  }
}

// ---- judging ----

// A finding as "line:column severity rule".
std::vector<std::string> Brief(const std::vector<LintFinding>& findings) {
  std::vector<std::string> brief;
  for (const LintFinding& f : findings) {
    brief.push_back(std::to_string(f.m_nLine) + ":" + std::to_string(f.m_nColumn) +
                    (f.m_eSeverity == LintSeverity::kError ? " error " : " warning ") + f.m_strRule);
  }
  return brief;
}

// The judge with the program's own keywords, over a data folder with a
// product file and guide pages of T-1 in two languages.
class LintJudge : public ::testing::Test {
 protected:
  // These files keep a correct T-1 free of findings: vaultline is a product the folder knows, and
  // both guide pages exist. Tests that expect an empty list depend on it.
  void SetUp() override {
    ASSERT_EQ(RegisterCheckFamilies(m_keywords), kErrorSuccess);
    Put(m_dir, "product.txt", CrLf("product=vaultline\n"));
    for (const char* lang : {"en_us", "ko_kr"}) {
      Put(m_dir, std::string("Guide/BRVDG-T-1/") + lang + "/BRVDG-T-1.html", "<html></html>");
    }
  }

  // The file is written at once and the display is the bare name, so expected paths need no
  // temporary folder in them. A name used before is written again: cases reuse t.txt, and some
  // tests replace the product.txt from SetUp.
  LintFile File(const std::string& name, const std::string& bytes, bool productFile = false) {
    Put(m_dir, name, bytes);
    return {m_dir.W(name), name, productFile};
  }

  // One linter takes all the files of a call, in order, because some findings need what earlier
  // files held, such as an id used twice. A new linter per call keeps cases apart. The data folder
  // is set before the first file is judged.
  std::vector<LintFinding> Judge(const std::vector<LintFile>& files, bool withData = true) {
    cli::CRuleLinter linter(m_keywords, m_params);
    if (withData) linter.UseDataFolder(m_dir.W());
    for (const LintFile& f : files) linter.Lint(f);
    return linter.Findings();
  }

  // GoogleTest builds a new fixture object for each test, so the folder is new per test but shared
  // by the cases within one.
  TempDir m_dir;
  CKeywordHandlerMgr m_keywords;
  const CParamMgr m_params;
};

constexpr const char* kTroubleHead = "id=T-1\nproduct=vaultline\ndescription_en_us=a\ndescription_ko_kr=b\n";

TEST_F(LintJudge, EachBadLineGetsItsRuleWhereItGoesWrong) {
  const struct {
    // The column is where the mistake starts. "exist_file" has 10 characters, so its missing
    // suffix is reported at 11. In "exist_file_and=" the sign is column 15, so the absent
    // parameters are reported at 16, and a percent sign right after the opening quote is at 17.
    const char* line;  // the fifth line of a clean trouble
    std::vector<std::string> findings;
  } cases[] = {
      {"; a comment", {}},
      {"", {}},
      {"exist_file_and=\"C:\\x\"", {}},
      {"no equals sign", {"5:1 error line-split"}},
      {"  =x", {"5:3 error line-split"}},
      {"exist_fil_and=\"x\"", {"5:1 error unknown-keyword"}},
      {"exist_file=\"x\"", {"5:11 error suffix"}},
      {"product_and=vaultline", {"5:8 error suffix"}},
      {"exist_file_and=", {"5:16 error missing-params"}},
      {"exist_file_and=x", {"5:16 error param-shape"}},
      {"compare_file_size_and=\"x\" =! 5", {"5:23 error operator"}},
      {"exist_file_and=\"%windir\\x\"", {"5:17 error percent"}},
      {"exist_regvalue_and=\"HKLM\\a\" \"100%%\"", {}},
      // Columns count characters: a surrogate pair counts once.
      {"exist_file_and=\"\xF0\x9F\x98\x80%x\"", {"5:18 error percent"}},
      {"product=pestora", {"5:9 error unknown-product"}},
      {"product=common", {}},
  };
  // The cases overwrite the same file, and each gets a linter of its own, so the id T-1 is not
  // taken for a duplicate from one case to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<LintFinding> findings =
        Judge({File("Troubles/t.txt", CrLf(std::string(kTroubleHead) + c.line + "\n"))});
    EXPECT_EQ(Brief(findings), c.findings);
    for (const LintFinding& f : findings) EXPECT_EQ(f.m_strPath, "Troubles/t.txt");
  }
}

TEST_F(LintJudge, MessagesNameWhatIsWrong) {
  const std::vector<LintFinding> findings = Judge(
      {File("t.txt", CrLf(std::string(kTroubleHead) + "exist_file_and =\"x\"\ncompare_file_size_and=\"x\" >=5\n"))});
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].m_strMessage,
            "unknown keyword 'exist_file_and ' (a blank before \"=\" belongs to the keyword)");
  EXPECT_EQ(findings[1].m_strMessage,
            "the parameters of 'compare_file_size_and' do not fit its shape SZ_COMPARE_NORMAL");
}

TEST_F(LintJudge, WhatOnlyTheWholeFolderShows) {
  const std::vector<LintFinding> findings = Judge({
      File("product.txt", CrLf("product=vaultline\nid=X\n"), true),
      File("a.txt", CrLf("exist_file_and=\"x\"\n" + std::string(kTroubleHead))),
      File("b.txt", CrLf("id=T-1\nproduct=vaultline\ndescription_en_us=a\nid=T-2\nproduct=common\ndescription_en_us="
                         "a\ndescription_ko_kr=b\n")),
  });
  // The findings keep file order, then line order. Those about a trouble as a whole point at the
  // value of its id line, column 4 after "id=". T-1 in b.txt lacks only its ko_kr description, as
  // its guide pages exist; T-2 has both descriptions but no page in either language, hence two
  // warnings.
  EXPECT_EQ(Brief(findings), (std::vector<std::string>{
                                 "2:1 error id-in-product-file",
                                 "1:1 warning outside-trouble",
                                 "1:4 error duplicate-id",
                                 "1:4 error missing-description",
                                 "4:4 warning missing-guide",
                                 "4:4 warning missing-guide",
                             }));
  EXPECT_EQ(findings[2].m_strPath, "b.txt");
  EXPECT_EQ(findings[2].m_strMessage, "trouble id 'T-1' is already used at a.txt:2");
  EXPECT_EQ(findings[4].m_strMessage, "trouble 'T-2' has no guide page Guide/BRVDG-T-2/en_us/BRVDG-T-2.html");
}

TEST_F(LintJudge, WithoutADataFolderNoProductDescriptionOrGuideIsChecked) {
  // With a data folder this trouble would also be faulted for its product, its descriptions and
  // its guide pages. The missing suffix is still found, because that check needs only the
  // keywords.
  const std::vector<LintFinding> findings =
      Judge({File("t.txt", CrLf("id=T-5\nproduct=pestora\nexist_file=\"x\"\n"))}, false);
  EXPECT_EQ(Brief(findings), std::vector<std::string>{"3:11 error suffix"});
}

TEST_F(LintJudge, LineEndsOtherThanCrLfAreWarnedAboutOnce) {
  const struct {
    const char* text;
    // The one finding sits at the first line end that differs, just past the text of its line:
    // "id=T-1" has 6 characters, giving 1:7, and "product=vaultline" has 17, giving 2:18. In the
    // second case two more bare LFs follow and are not reported.
    std::vector<std::string> findings;
  } cases[] = {
      {"id=T-1\r\nproduct=vaultline\r\n\r\ndescription_en_us=x\r\ndescription_ko_kr=y\r\n", {}},
      {"id=T-1\r\nproduct=vaultline\r\n\ndescription_en_us=x\ndescription_ko_kr=y\n", {"3:1 warning line-ends"}},
      {"id=T-1\nproduct=vaultline\r\ndescription_en_us=x\r\ndescription_ko_kr=y", {"1:7 warning line-ends"}},
      {"id=T-1\r\nproduct=vaultline\rdescription_en_us=x\r\ndescription_ko_kr=y\r\n", {"2:18 warning line-ends"}},
  };
  // The odd ends still split lines, a lone CR included. Otherwise the product would swallow the
  // description after it, and more findings than the warning would appear.
  for (const auto& c : cases) {
    // PrintToString escapes CR and LF, so the trace shows which line ends the case has.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(Brief(Judge({File("t.txt", c.text)})), c.findings);
  }
}

TEST_F(LintJudge, TextIsUtf8OrUtf16WithItsMark) {
  // The last line is wrong on purpose. The same finding at 5:16 from each readable encoding shows
  // that the text was decoded and that a mark at the start did not become part of the first line.
  const std::string lines =
      "id=T-1\r\nproduct=vaultline\r\ndescription_en_us=x\r\ndescription_ko_kr=y\r\nexist_file_and=x\r\n";
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> findings;
  } cases[] = {
      {"UTF-8", lines, {"5:16 error param-shape"}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + lines, {"5:16 error param-shape"}},
      {"UTF-16", testing::Utf16LeBytes(FromUtf8(lines)), {"5:16 error param-shape"}},
      {"neither", "id=T-1\r\n\xFF\xFE\xFD\r\n", {"1:1 error encoding"}},
      {"UTF-16 with an odd byte", testing::Utf16LeBytes(FromUtf8(lines)) + "x", {"1:1 error encoding"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Brief(Judge({File("t.txt", c.bytes)})), c.findings);
  }
}

TEST_F(LintJudge, FilesThatCannotBeReadAreOneFindingEach) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* message;  // after the path
  } cases[] = {
      {"gone", [](const fs::path&) {}, ": no such file"},
      // A folder in place of the file cannot be opened, whoever runs the test.
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, ": access denied"},
#ifndef _WIN32
      // Opening a pipe that nobody writes to would wait for ever.
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       ": not a regular file (a pipe, a device or a socket)"},
      {"a loop of links",
       [](const fs::path& p) {
         // t.txt points to other.txt and other.txt back to t.txt, so resolving either one never
         // reaches a file.
         fs::create_symlink(p.parent_path() / "other.txt", p);
         fs::create_symlink(p, p.parent_path() / "other.txt");
       },
       ": too many levels of symbolic links"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs the name t.txt unused, since it becomes a folder, a pipe or a link. The
    // LintFile is built by hand because File() would write a regular file there.
    TempDir dir;
    c.make(dir.path() / "t.txt");
    const LintFile file{dir.W("t.txt"), "t.txt", false};
    const std::vector<LintFinding> findings = Judge({file});
    EXPECT_EQ(Brief(findings), std::vector<std::string>{"1:1 error encoding"});
    ASSERT_EQ(findings.size(), 1u);
    const std::string& message = findings[0].m_strMessage;
    // Without this check a message shorter than the expected ending would make the subtraction
    // below wrap round, and substr would throw.
    ASSERT_GE(message.size(), std::string(c.message).size());
    EXPECT_EQ(message.substr(message.size() - std::string(c.message).size()), c.message) << message;
  }
}

TEST_F(LintJudge, EveryRuleAFindingNamesIsListed) {
  std::set<std::string> listed;
  // insert reports false for an id already in the set, so this also demands that no two listed
  // rules share an id.
  for (const cli::LintRule& rule : cli::kLintRules) EXPECT_TRUE(listed.insert(rule.m_szId).second) << rule.m_szId;
  // Between them these files break every listed rule. Only the first line of a.txt ends in a bare
  // LF, for line-ends, and it stands before any id, for outside-trouble. The rewritten product.txt
  // names no product, so "p" is unknown, and the byte 0xFF in b.txt is not valid UTF-8.
  const std::vector<LintFinding> findings = Judge({
      File("product.txt", CrLf("id=X\n"), true),
      File("a.txt", "exist_file_and=\"y\"\n" +
                        CrLf("no "
                             "equals\nid=T-3\nproduct=p\nexist_fil_and=1\nexist_file=1\nexist_file_and=\nexist_file_"
                             "and=x\ncompare_file_size_and=\"x\" =! 5\nexist_file_and=\"%x\"\nid=T-3\n")),
      File("b.txt", "x\xFF"),
  });
  std::set<std::string> named;
  for (const LintFinding& f : findings) {
    EXPECT_TRUE(listed.count(f.m_strRule)) << f.m_strRule;
    named.insert(f.m_strRule);
  }
  // Equality works in both directions: a rule added to kLintRules fails here until one of the
  // files above breaks it.
  EXPECT_EQ(named, listed);
}

// ---- writing ----

LintFinding Make(std::string path, int line, int column, LintSeverity severity, std::string message, std::string rule) {
  // The values go in by position, in the member order of LintFinding. Line and column are both
  // int, so swapping them would still compile.
  return {std::move(path), line, column, severity, std::move(message), std::move(rule)};
}

TEST(LintText, OneLineInTheCompilersFormPerFinding) {
  const struct {
    const char* what;
    std::vector<LintFinding> findings;
    // The order of the findings is kept, not sorted by path. A control character becomes four
    // printable ones, so ESC is written \x1B, and an LF inside a message becomes \x0A, which keeps
    // each finding on one line. The bytes EC 97 94 are one UTF-8 character and must pass through
    // whole, not be judged byte by byte.
    std::string text;
  } cases[] = {
      {"nothing found", {}, ""},
      {"an error and a warning, in their order",
       {Make("D/Troubles/a.txt", 12, 3, LintSeverity::kWarning, "w", "line-ends"),
        Make("D/product.txt", 1, 1, LintSeverity::kError, "unknown keyword 'x'", "unknown-keyword")},
       "D/Troubles/a.txt:12:3: warning: w [line-ends]\nD/product.txt:1:1: error: unknown keyword 'x' "
       "[unknown-keyword]\n"},
      {"control characters of a message and of a path shown, printable text of any script kept",
       {Make("D/\x1b[2J.txt", 2, 7, LintSeverity::kError, "unknown keyword 'e\x1b]0;x\x07\xEC\x97\x94_and'\nforged",
             "unknown-keyword")},
       "D/\\x1B[2J.txt:2:7: error: unknown keyword 'e\\x1B]0;x\\x07\xEC\x97\x94_and'\\x0Aforged [unknown-keyword]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cli::LintText(c.findings), c.text);
  }
}

// The document as SARIF 2.1.0 requires it (the fields a code-scanning tool
// reads): version, runs, each run's tool.driver with its name and rules,
// and results whose ruleId, level, message.text and physical location are
// there and of their types.
void ExpectSarif(const nlohmann::json& doc, const std::vector<LintFinding>& findings,
                 const std::vector<std::string>& uris) {
  // The fatal checks return only from this helper, so the caller goes on with its next case. The
  // caller must pass one URI per finding, in the same order.
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(doc.value("version", ""), "2.1.0");
  // contains is asked first because on a const json the [] operator cannot add a missing key and
  // requires it to be there.
  ASSERT_TRUE(doc.contains("$schema") && doc["$schema"].is_string());
  EXPECT_NE(doc["$schema"].get<std::string>().find("sarif-2.1.0"), std::string::npos);
  ASSERT_TRUE(doc.contains("runs") && doc["runs"].is_array());
  ASSERT_EQ(doc["runs"].size(), 1u);
  const nlohmann::json& run = doc["runs"][0];
  ASSERT_TRUE(run.is_object() && run.contains("tool") && run["tool"].contains("driver"));
  const nlohmann::json& driver = run["tool"]["driver"];
  ASSERT_TRUE(driver.contains("name") && driver["name"].is_string());
  EXPECT_EQ(driver["name"], "solvix-cli rules lint");
  ASSERT_TRUE(driver.contains("rules") && driver["rules"].is_array());
  std::vector<std::string> ruleIds;
  for (const auto& rule : driver["rules"]) {
    ASSERT_TRUE(rule.contains("id") && rule["id"].is_string()) << rule.dump();
    ASSERT_TRUE(rule["shortDescription"]["text"].is_string()) << rule.dump();
    ruleIds.push_back(rule["id"]);
  }
  std::vector<std::string> listed;
  for (const cli::LintRule& rule : cli::kLintRules) listed.push_back(rule.m_szId);
  // The document carries the full rule list in the order of kLintRules, whatever the findings are,
  // even when there are none.
  EXPECT_EQ(ruleIds, listed);
  ASSERT_TRUE(run.contains("results") && run["results"].is_array());
  // Fatal because the loop below uses one index for results, findings and URIs.
  ASSERT_EQ(run["results"].size(), findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const nlohmann::json& result = run["results"][i];
    const LintFinding& f = findings[i];
    SCOPED_TRACE(result.dump());
    ASSERT_TRUE(result.contains("message") && result["message"].contains("text"));
    // Compared after parsing, so the control characters must come back unchanged. Unlike the text
    // form, SARIF leaves them to JSON's own escaping.
    EXPECT_EQ(result["message"]["text"], f.m_strMessage);
    EXPECT_EQ(result["ruleId"], f.m_strRule);
    EXPECT_EQ(result["level"], f.m_eSeverity == LintSeverity::kError ? "error" : "warning");
    ASSERT_TRUE(result.contains("locations") && result["locations"].is_array());
    ASSERT_EQ(result["locations"].size(), 1u);
    const nlohmann::json& location = result["locations"][0]["physicalLocation"];
    EXPECT_EQ(location["artifactLocation"]["uri"], uris[i]);
    // The type is checked apart from the value because the library compares numbers across types:
    // 5.0 would equal 5.
    ASSERT_TRUE(location["region"]["startLine"].is_number_integer());
    ASSERT_TRUE(location["region"]["startColumn"].is_number_integer());
    EXPECT_EQ(location["region"]["startLine"], f.m_nLine);
    EXPECT_EQ(location["region"]["startColumn"], f.m_nColumn);
  }
}

TEST(LintSarif, ADocumentCodeScanningReads) {
  const struct {
    const char* what;
    std::vector<LintFinding> findings;
    std::vector<std::string> uris;
  } cases[] = {
      {"nothing found: every rule, no result", {}, {}},
      {"paths as file URIs",
       {Make("/home/a/Troubles/x.txt", 5, 11, LintSeverity::kError, "m", "suffix"),
        Make("C:\\Rules\\Troubles\\x.txt", 6, 4, LintSeverity::kWarning, "m", "missing-guide"),
        Make("Troubles\\x.txt", 1, 1, LintSeverity::kError, "m", "encoding"),
        Make("Troubles/x.txt", 1, 1, LintSeverity::kError, "m", "encoding")},
       {"file:///home/a/Troubles/x.txt", "file:///C:/Rules/Troubles/x.txt", "Troubles/x.txt", "Troubles/x.txt"}},
      {"a message is the rule's own text, JSON-escaped",
       {Make("x.txt", 2, 1, LintSeverity::kError, "unknown keyword 'e\x1b]0;\"x\"\x07\xEC\x97\x94'\n",
             "unknown-keyword")},
       {"x.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = cli::LintSarif(c.findings);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    // With exceptions turned off, text that is not JSON gives a discarded value, so the next check
    // can fail with the whole output in its message.
    const nlohmann::json doc = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << out;
    ExpectSarif(doc, c.findings, c.uris);
  }
}

TEST(LintExitCode, AnErrorAlwaysCountsAWarningWhenWarningsDo) {
  const LintFinding error = Make("x", 1, 1, LintSeverity::kError, "m", "suffix");
  const LintFinding warning = Make("x", 1, 1, LintSeverity::kWarning, "m", "line-ends");
  const struct {
    std::vector<LintFinding> findings;
    // It matters only when there are warnings and no error: an empty list is kExitOk either way,
    // and one error gives kExitFound either way, also when it comes after a warning.
    bool warningsCount;
    int exitCode;
  } cases[] = {
      {{}, true, cli::kExitOk},
      {{}, false, cli::kExitOk},
      {{warning}, true, cli::kExitFound},
      {{warning}, false, cli::kExitOk},
      {{warning, warning}, false, cli::kExitOk},
      {{error}, false, cli::kExitFound},
      {{warning, error}, false, cli::kExitFound},
      {{error}, true, cli::kExitFound},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // These cases have no description, so the index names the one that failed.
    SCOPED_TRACE(i);
    EXPECT_EQ(cli::LintExitCode(cases[i].findings, cases[i].warningsCount), cases[i].exitCode);
  }
}

}  // namespace
}  // namespace solvix
