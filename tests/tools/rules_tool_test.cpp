// solvix-cli rules encrypt / decrypt / sign / verify-signature and trace
// decode, run as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/signature.h"

#include "streams/encoded_line.h"
#include "streams/line_reader.h"
#include "streams/secure_stream.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::RunProgram;
using testing::TempDir;

// 32 hexadecimal digits, the length the tool insists on. Tests that encrypt with it and read back
// by another way rely on both sides using this same key.
constexpr char kKey[] = "7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E";

// `n` characters of rule-like text, Korean mixed in, lines of varying length.
WString MakeText(std::size_t n) {
  // Mixes both kinds of line end, quotes and Korean, so the round trip would show any of them
  // being changed.
  const WString pieces[] = {u"id=", u"BR", u"0042", u"\n", u"description_ko_kr=", u"\uBC31\uC2E0 \uC5C5\uB370\uC774\uD2B8",
                            u"\r\n", u"exist_file_and=\"%windir%\\x.sys\"", u"\n", u"; \uC8FC\uC11D"};
  WString text;
  // The last piece may run past `n`, so the text is cut afterwards: for 1, "id=" becomes "i". For
  // 0 the loop does not run and the text is empty.
  for (std::size_t i = 0; text.size() < n; ++i) text += pieces[i % std::size(pieces)];
  text.resize(n);
  // Never end inside a surrogate pair: there is none in the pieces above.
  return text;
}

std::string ReadBytes(const TempDir& dir, const std::string& name) {
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(dir.W(name), &bytes), kErrorSuccess);
  return bytes;
}

TEST(RulesTool, EncryptThenDecryptRoundTrips) {
  for (std::size_t n : {0u, 1u, 127u, 128u, 100000u}) {
    SCOPED_TRACE(n);
    TempDir dir;
    const WString text = MakeText(n);
    dir.Write("plain.txt", ToUtf8(text));
    // What the program reads: the text with CR LF line ends, as the rule
    // files of the program have them.
    const WString written = WithCrLfLineBreaks(text);
    const std::string utf8 = ToUtf8(written);
    const std::string plain = ToUtf8(dir.W("plain.txt"));
    const std::string db = ToUtf8(dir.W("rules.db"));

    auto enc = RunProgram("solvix-cli", {"rules", "encrypt", plain, db, "--key", kKey});
    ASSERT_EQ(enc.exitCode, 0) << enc.err;
    const std::string cipher = ReadBytes(dir, "rules.db");
    // Mark plus text as UTF-16, padded to whole blocks (a full block when it fits exactly).
    EXPECT_EQ(cipher.size(), ((written.size() + 1) * 2 / 16 + 1) * 16);
    if (n >= 8) {
      const std::string probe = utf8.substr(0, 8);
      EXPECT_EQ(cipher.find(probe), std::string::npos);
      EXPECT_EQ(cipher.find(testing::Utf16LeBytes(text.substr(0, 4), false)), std::string::npos);
    }

    auto dec = RunProgram("solvix-cli", {"rules", "decrypt", db, "--key", kKey});
    ASSERT_EQ(dec.exitCode, 0) << dec.err;
    EXPECT_EQ(dec.out, utf8);

    const std::string back = ToUtf8(dir.W("back.txt"));
    ASSERT_EQ(RunProgram("solvix-cli", {"rules", "decrypt", db, back, "--key", kKey}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir, "back.txt"), utf8);
  }
}

// Reads the tool's output with the library's own stream instead of the tool's decrypt, so the two
// must agree on the format. The blank line has to come back as an empty one, and the last line
// counts although no line end follows it.
TEST(RulesTool, OutputReadsBackThroughTheRuleFileStream) {
  TempDir dir;
  const WString text = u"id=BR0001\r\ndescription_ko_kr=\uD55C\uAE00\r\n\r\nproduct=common";
  dir.Write("plain.txt", testing::Utf16LeBytes(text));  // UTF-16 input with its mark
  ASSERT_EQ(RunProgram("solvix-cli", {"rules", "encrypt", ToUtf8(dir.W("plain.txt")), ToUtf8(dir.W("r.db")), "--key", kKey})
                .exitCode,
            0);
  RuleFileKey key;
  ASSERT_TRUE(ParseRuleFileKey(FromAscii(kKey), &key));
  CSecureUnicodeFileInputStream stream(key);
  ASSERT_TRUE(stream.Open(dir.W("r.db")));
  CLineReaderW reader(&stream);
  WStringArray lines;
  WString line;
  while (reader.ReadLine(line, kCpAcp)) lines.push_back(line);
  EXPECT_EQ(lines, (WStringArray{u"id=BR0001", u"description_ko_kr=\uD55C\uAE00", u"", u"product=common"}));
}

TEST(RulesTool, TakesTheKeyFromTheDataFolder) {
  TempDir dir;
  dir.Write("Solvara.ini", std::string("[Rules]\r\nFileKey=") + kKey + "\r\n");
  dir.Write("plain.txt", "id=1\n");
  const std::string data = ToUtf8(dir.W());
  ASSERT_EQ(RunProgram("solvix-cli", {"rules", "encrypt", ToUtf8(dir.W("plain.txt")), ToUtf8(dir.W("r.db")), "--data", data})
                .exitCode,
            0);
  auto dec = RunProgram("solvix-cli", {"rules", "decrypt", ToUtf8(dir.W("r.db")), "--key", kKey});
  EXPECT_EQ(dec.exitCode, 0);
  EXPECT_EQ(dec.out, "id=1\r\n");
}

TEST(RulesTool, ReportsBadInputClearly) {
  TempDir dir;
  dir.Write("plain.txt", "id=1\n");
  // 17 bytes are one more than a block.
  dir.Write("odd.db", std::string(17, 'x'));
  // C3 opens a two-byte sequence, but 28 is no continuation byte, so this is not valid UTF-8.
  dir.Write("bad-utf8.txt", "id=\xC3\x28\n");
  dir.Write("no-key.ini", "[Rules]\r\n");
  dir.Write("Solvara.ini", "[Rules]\r\nFileKey=not-a-key\r\n");
  const std::string db = ToUtf8(dir.W("r.db"));
  // The decrypt rows below need a file that is sound, so that only the key or the settings can be
  // at fault.
  ASSERT_EQ(RunProgram("solvix-cli", {"rules", "encrypt", ToUtf8(dir.W("plain.txt")), db, "--key", kKey}).exitCode, 0);

  // Exit code 3 goes with files that are missing or cannot be converted, 2 with a wrong command
  // line or settings.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
      {{"rules", "decrypt", ToUtf8(dir.W("missing.db")), "--key", kKey}, 3, "no such file"},
      {{"rules", "decrypt", ToUtf8(dir.W("odd.db")), "--key", kKey}, 3, "16-byte blocks"},
      {{"rules", "decrypt", db, "--key", "00000000000000000000000000000000"}, 3, "does not decipher"},
      {{"rules", "encrypt", ToUtf8(dir.W("missing.txt")), db, "--key", kKey}, 3, "no such file"},
      {{"rules", "encrypt", ToUtf8(dir.W("bad-utf8.txt")), db, "--key", kKey}, 3, "neither UTF-8 nor UTF-16"},
      {{"rules", "encrypt", ToUtf8(dir.W("plain.txt")), db, "--key", "12345"}, 2, "32 hexadecimal digits"},
      {{"rules", "decrypt", db, "--data", ToUtf8(dir.W()) + "/nowhere"}, 2, "no settings file"},
      {{"rules", "decrypt", db, "--data", ToUtf8(dir.W())}, 2, "not 32 hexadecimal digits"},
      {{"rules", "decrypt"}, 2, "IN is required"},
  };
  // The trace uses args[1], so each row needs at least two arguments.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.message);
    auto r = RunProgram("solvix-cli", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // The message only has to occur somewhere in standard error, so the wording around it is free
    // to change.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// The log mixes encoded lines with a plain one, which must pass through unchanged. CR LF comes out
// as a bare line feed.
TEST(TraceTool, DecodesEncodedLines) {
  TempDir dir;
  std::string log = EncodeTraceLine("[TROUBLE Solvix] ------Begin scan") + "\r\n";
  log += "[ERROR Solvix][e0x5] plain line\r\n";
  // E9 is a single ANSI byte that must come out as the two UTF-8 bytes C3 A9, so decoding a line
  // includes converting its text.
  log += EncodeTraceLine("caf\xE9") + "\r\n";
  dir.Write("Solvix.log", log);
  auto r = RunProgram("solvix-cli", {"trace", "decode", ToUtf8(dir.W("Solvix.log"))});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The log is ANSI text; on these machines the ANSI code page is 1252.
  EXPECT_EQ(r.out, "[TROUBLE Solvix] ------Begin scan\n[ERROR Solvix][e0x5] plain line\ncaf\xC3\xA9\n");
  EXPECT_EQ(RunProgram("solvix-cli", {"trace", "decode", ToUtf8(dir.W("none.log"))}).exitCode, 3);
}

// A copy of the bundled data (bin/Data, signed by the build) to spoil.
class SignedBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(testing::BinFolder() + "/Data", m_dir.path() / "Data",
                          std::filesystem::copy_options::recursive);
  }
  std::string Data() const { return ToUtf8(m_dir.W("Data")); }
  std::filesystem::path File(const std::string& name) const { return m_dir.path() / "Data" / name; }
  void FlipByte(const std::string& name, std::streamoff at) {
    std::fstream f(File(name), std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    char c = 0;
    f.get(c);
    f.seekp(at);
    f.put(static_cast<char>(c ^ 0x20));
  }
  // The hex digit `at` after the first `tag` of the manifest made another one.
  void ChangeManifestDigit(const std::string& tag, std::size_t at) {
    std::string text;
    ASSERT_EQ(ReadWholeFile(m_dir.W("Data/Manifest.sig"), &text), kErrorSuccess);
    char& digit = text[text.find(tag) + tag.size() + at];
    digit = digit == '0' ? '1' : '0';
    m_dir.Write("Data/Manifest.sig", text);
  }
  // The copy afresh, for the next case of a table.
  void Renew() {
    std::filesystem::remove_all(m_dir.path() / "Data");
    SetUp();
  }
  testing::ProgramResult Verify() { return RunProgram("solvix-cli", {"rules", "verify-signature", Data()}); }

  TempDir m_dir;
};

TEST_F(SignedBundle, TheBuildSignsTheBundledData) {
  const auto r = Verify();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Data() + ": the rule bundle is signed with this program's key\n");
}

TEST_F(SignedBundle, EachFaultIsRefusedWithItsOwnMessage) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string message;  // after "solvix-cli: DATA: "
  };
  const Case cases[] = {
      {"a flipped byte in a trouble file", [&] { FlipByte("Troubles/update.db", 40); },
       "Troubles\\update.db differs from the file that was signed"},
      {"a flipped byte in the settings", [&] { FlipByte("Solvara.ini", 2); },
       "Solvara.ini differs from the file that was signed"},
      {"a trouble file added", [&] { std::filesystem::copy_file(File("Troubles/update.db"), File("Troubles/x.db")); },
       "Troubles\\x.db is not in the signed manifest"},
      {"no manifest", [&] { std::filesystem::remove(File("Manifest.sig")); },
       "the rules are not signed: the data folder has no Manifest.sig"},
      {"a changed digit in the signature", [&] { ChangeManifestDigit("signature ", 2); },
       "the signature of Manifest.sig does not verify: the manifest was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Renew();
    c.spoil();
    const auto r = Verify();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "solvix-cli: " + Data() + ": " + c.message + "\n");
  }
}

// The runs that carry out rules take only what the signature covers; a
// verify run, which only checks the rules' form, reads them as they stand.
TEST_F(SignedBundle, ScansAndFindsRefuseWhatTheSignatureDoesNotCover) {
  const std::string report = SX_SOURCE_DIR "/data/sample/sample.qrp";
  const std::vector<std::string> scan{"scan", "--report", report, "--data", Data(), "--json", "--quiet"};
  const std::vector<std::string> find{"find", "VL-", "--data", Data(), "--json", "--quiet"};
  const auto signedScan = RunProgram("solvix-cli", scan);
  ASSERT_EQ(signedScan.exitCode, 1) << signedScan.err;
  EXPECT_EQ(signedScan.err, "");
  EXPECT_FALSE(nlohmann::json::parse(signedScan.out).contains("unsignedRules"));

  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"unsigned", [&] { std::filesystem::remove(File("Manifest.sig")); },
       "the rules are not signed: the data folder has no Manifest.sig"},
      {"a planted trouble file",
       [&] { std::filesystem::copy_file(File("Troubles/update.db"), File("Troubles/planted.db")); },
       "Troubles\\planted.db is not in the signed manifest"},
      {"a changed product file", [&] { FlipByte("product.db", 17); }, "product.db differs from the file that was signed"},
      {"a changed manifest", [&] { ChangeManifestDigit("sha256 ", 0); },
       "the signature of Manifest.sig does not verify: the manifest was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Renew();
    c.spoil();
    for (const auto& args : {scan, find}) {
      const auto r = RunProgram("solvix-cli", args);
      EXPECT_EQ(r.exitCode, 2) << args[0];
      EXPECT_EQ(r.out, "") << args[0];
      EXPECT_EQ(r.err, "solvix-cli: the rules of " + Data() + " are refused: " + c.message +
                           " (rule authors scan rules of their own with --unsigned-rules)\n")
          << args[0];
    }
    // A rule author's own rules: carried out, with a warning on stderr and in the JSON.
    std::vector<std::string> unsignedScan = scan;
    unsignedScan.emplace_back("--unsigned-rules");
    const auto r = RunProgram("solvix-cli", unsignedScan);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "solvix-cli: warning: --unsigned-rules: the rules of " + Data() +
                         " are carried out without checking who wrote them\n");
    const nlohmann::json json = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_EQ(json["unsignedRules"], true) << r.out;
    EXPECT_FALSE(json["rows"].empty());
    // Verify runs check the form of unsigned rules too.
    const auto verify = RunProgram("solvix-cli", {"verify", "--data", Data(), "--quiet"});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
  }
}

#ifndef _WIN32
TEST_F(SignedBundle, SignWritesAManifestThatVerifiesOnlyWithItsKey) {
  // Signed again with the build's key after a change: accepted.
  FlipByte("Troubles/update.db", 40);
  ASSERT_NE(Verify().exitCode, 0);
  auto sign = RunProgram("solvix-cli", {"rules", "sign", "--key", SX_DEV_RULES_KEY, Data()});
  ASSERT_EQ(sign.exitCode, 0) << sign.err;
  EXPECT_EQ(Verify().exitCode, 0);

  // Signed with a key of someone else's: refused as such.
  const std::string other = ToUtf8(m_dir.W("other.pem"));
  ASSERT_EQ(testing::RunProgramFile(SX_OPENSSL, {"genpkey", "-algorithm", "EC", "-pkeyopt",
                                                         "ec_paramgen_curve:P-256", "-out", other})
                .exitCode,
            0);
  sign = RunProgram("solvix-cli", {"rules", "sign", "--key", other, Data()});
  ASSERT_EQ(sign.exitCode, 0) << sign.err;
  const auto r = Verify();
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "solvix-cli: " + Data() + ": the rules are signed with a key other than this program's\n");
}

TEST_F(SignedBundle, SignRefusesWhatIsNoPrivateKey) {
  const WString notKey = m_dir.Write("key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  auto r = RunProgram("solvix-cli", {"rules", "sign", "--key", ToUtf8(notKey), Data()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "solvix-cli: " + ToUtf8(notKey) + ": no P-256 private key in PEM\n");
  r = RunProgram("solvix-cli", {"rules", "sign", "--key", ToUtf8(m_dir.W("none.pem")), Data()});
  EXPECT_EQ(r.exitCode, 2);
  // The manifest the build wrote is left as it was.
  EXPECT_EQ(Verify().exitCode, 0);
}
#endif

}  // namespace
}  // namespace solvix
