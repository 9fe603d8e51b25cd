// The signed rule bundle: what a manifest lists, and each way a data folder
// fails to match it.
#include "streams/rule_bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "streams/rule_key_setting.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::TempDir;

// A round trip through ManifestBody, ManifestText and ParseManifest. No key pair is made: the
// signer's point and the signature are made-up bytes, so a parse that succeeds shows that
// ParseManifest checks the form of the text and leaves verifying the signature to others.
TEST(RuleBundleManifest, ParsesWhatItWrites) {
  P256PublicKey signer;
  // The point is 65 bytes long. 0x04 in front marks an uncompressed point, and a value in the very
  // last byte would show a point that was cut short or shifted.
  signer.point[0] = 0x04;
  signer.point[64] = 0xAB;
  // Handed over out of order on purpose, as ManifestBody has to sort them. The digests differ in
  // their first or last byte, so the checks below also notice a digest that did not move along
  // with its path.
  std::vector<BundleEntry> entries = {{u"Troubles\\b.db", {}}, {u"product.db", {}}, {u"Guide\\x\\é.html", {}}};
  entries[0].digest[0] = 0x01;
  entries[2].digest[31] = 0xFE;
  const std::string body = ManifestBody(entries, signer);
  P256Signature signature{};
  signature[63] = 0x7F;
  ParsedManifest parsed;
  ASSERT_TRUE(ParseManifest(ManifestText(body, signature), &parsed).Ok());
  // The body is the text in front of the signature line, the part that was given to ManifestText,
  // and it has to come back byte for byte.
  EXPECT_EQ(parsed.strBody, body);
  EXPECT_EQ(parsed.signer.point, signer.point);
  EXPECT_EQ(parsed.signature, signature);
  // Sorted without regard to case, as Windows names them.
  ASSERT_EQ(parsed.arrEntries.size(), 3u);
  // Without regard to case the order is g, p, t. Sorting by plain code unit would put "Troubles"
  // before "product.db", since 'T' is 0x54 and 'p' is 0x70.
  EXPECT_EQ(parsed.arrEntries[0].strPath, u"Guide\\x\\é.html");
  EXPECT_EQ(parsed.arrEntries[0].digest, entries[2].digest);
  EXPECT_EQ(parsed.arrEntries[1].strPath, u"product.db");
  EXPECT_EQ(parsed.arrEntries[2].strPath, u"Troubles\\b.db");
  EXPECT_EQ(parsed.arrEntries[2].digest, entries[0].digest);
}

TEST(RuleBundleManifest, RefusesAnythingElseWithItsLine) {
  // Two digits for 04 and 128 more make the 65 bytes of the point. A digest is 64 digits for 32
  // bytes, a signature 128 digits for 64 bytes.
  const std::string key = "key 04" + std::string(128, '0') + "\n";
  const std::string digest = "sha256 " + std::string(64, 'a');
  const std::string signature = "signature " + std::string(128, '1') + "\n";
  const std::string head = "solvix-rule-bundle 1\n" + key;
  struct Case {
    std::string text;
    std::size_t line;
  };
  const Case cases[] = {
      {"", 1},
      {"solvix-rule-bundle 2\n" + key + signature, 1},
      {"solvix-rule-bundle 1\nkey 04\n" + signature, 2},
      {head, 3},                                                        // no signature
      {head + signature.substr(0, signature.size() - 1), 3},            // no line feed at its end
      {head + signature + "\n", 3},                                     // something after the signature
      {head + "signature " + std::string(128, 'A') + "\n", 3},          // upper-case hex
      {head + digest + " ..\\x.db\n" + signature, 3},
      {head + digest + " \\x.db\n" + signature, 3},
      {head + digest + " C:\\x.db\n" + signature, 3},
      {head + digest + " Troubles/x.db\n" + signature, 3},
      {head + digest + " Troubles\\\\x.db\n" + signature, 3},
      {head + digest + " \n" + signature, 3},
      {head + digest + "\tx.db\n" + signature, 3},
      {head + digest + " b.db\n" + digest + " A.db\n" + signature, 4},  // out of order
      {head + digest + " a.db\n" + digest + " A.DB\n" + signature, 4},  // listed twice
      {head + "sha1 " + std::string(40, 'a') + " a.db\n" + signature, 3},
  };
  for (const Case& c : cases) {
    ParsedManifest parsed;
    const BundleCheck check = ParseManifest(c.text, &parsed);
    EXPECT_EQ(check.eProblem, BundleProblem::kBadManifest) << c.text;
    EXPECT_EQ(check.nLine, c.line) << c.text;
  }
}

// A small data folder with one file of every kind the program reads.
class RuleBundle : public ::testing::Test {
 protected:
  // Every test gets its own folder and a fresh key. Guide/A-1/en_us stays empty here, for the
  // tests that write a data.xml into it. Each file holds "bytes of " and its own name, so contents
  // can be predicted and restored by writing them again.
  void SetUp() override {
    ASSERT_EQ(GenerateP256Key(&m_key), kErrorSuccess);
    std::filesystem::create_directories(m_dir.path() / "Troubles");
    std::filesystem::create_directories(m_dir.path() / "Guide" / "BRVDG-A-1" / "en_us");
    std::filesystem::create_directories(m_dir.path() / "Guide" / "A-1" / "en_us");
    for (const char* name : kFiles) m_dir.Write(name, std::string("bytes of ") + name);
  }

  // Opens into m_bundle, replacing what an earlier call left there, and accepts the fixture's own
  // public key as the signer.
  BundleCheck Open() { return CRuleBundle::OpenSigned(m_dir.W(), m_key.publicKey, &m_bundle); }

  // Changes the lowest bit of one byte and leaves the length alone, so that only a digest can
  // tell. At offset 3 of "bytes of ..." the 'e' (0x65) becomes 'd' (0x64). `at` must lie inside
  // the file: past the end the read fails and nothing is written.
  void Flip(const std::string& name, std::size_t at = 3) {
    std::fstream f(m_dir.path() / name, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    char c = 0;
    f.get(c);
    // Reading moved the position on by one, and a file stream needs a seek between a read and a
    // write in any case.
    f.seekp(static_cast<std::streamoff>(at));
    f.put(static_cast<char>(c ^ 0x01));
  }

  // A hex digit of the manifest made another one.
  void ChangeDigit(std::size_t at) {
    std::string text = Manifest();
    // The result is still a lower-case hex digit and differs from the old one: '0' becomes '1',
    // anything else becomes '0'. The manifest therefore still parses, and the change has to be
    // caught by the signature.
    text[at] = text[at] == '0' ? '1' : '0';
    m_dir.Write("Manifest.sig", text);
  }

  // Read in binary mode, so offsets found in this text are offsets in the file and ChangeDigit
  // writes back the same line ends.
  std::string Manifest() const {
    std::ifstream in(m_dir.path() / "Manifest.sig", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Written with forward slashes for the file system; the bundle names the same files with
  // backslashes.
  static constexpr const char* kFiles[] = {"product.db", "Solvara.ini", "Troubles/a.db", "Troubles/common.db",
                                          "Guide/BRVDG-A-1/en_us/BRVDG-A-1.html", "Guide/BRVDG-A-1/en_us/step.png"};
  TempDir m_dir;
  P256PrivateKey m_key;
  CRuleBundle m_bundle;
};

TEST_F(RuleBundle, ListsEveryFileTheProgramReads) {
  // Also a guide data file and a file the program never reads: neither is listed.
  m_dir.Write("Guide/A-1/en_us/data.xml", "written by the guide window");
  m_dir.Write("notes.txt", "a rule author's notes");
  m_dir.Write("Troubles/old.txt", "plain rules");
  // The order ignores case here too: "product.db" comes before "Solvara.ini", which a plain
  // comparison would turn round.
  const std::vector<WString> expected = {u"Guide\\BRVDG-A-1\\en_us\\BRVDG-A-1.html",
                                         u"Guide\\BRVDG-A-1\\en_us\\step.png", u"product.db", u"Solvara.ini",
                                         u"Troubles\\a.db", u"Troubles\\common.db"};
  EXPECT_EQ(ListBundleFiles(m_dir.W()), expected);
}

TEST_F(RuleBundle, SignedFolderOpensAndReadsItsFiles) {
  ASSERT_TRUE(SignBundle(m_dir.W(), m_key).Ok());
  const BundleCheck check = Open();
  ASSERT_TRUE(check.Ok()) << check.Message();
  EXPECT_TRUE(m_bundle.IsSigned());
  std::string bytes;
  // Paths are looked up without regard to case: the file on disk is Troubles/a.db.
  ASSERT_TRUE(m_bundle.Read(u"Troubles\\A.DB", &bytes).Ok());
  EXPECT_EQ(bytes, "bytes of Troubles/a.db");
  // A guide data file written later does not spoil the bundle.
  m_dir.Write("Guide/A-1/en_us/data.xml", "<x/>");
  EXPECT_TRUE(Open().Ok());
}

TEST_F(RuleBundle, EachTamperingIsRefusedWithItsOwnProblem) {
  ASSERT_TRUE(SignBundle(m_dir.W(), m_key).Ok());
  const std::string manifest = Manifest();
  P256PrivateKey otherKey;
  ASSERT_EQ(GenerateP256Key(&otherKey), kErrorSuccess);
  struct Case {
    const char* what;
    // Returns nothing because one case uses ASSERT_TRUE, which needs a void function. A failure
    // there leaves only the lambda, and the loop goes on to its own checks.
    std::function<void()> tamper;
    BundleProblem problem;
    WString path;
  };
  // "sha256 " is 7 characters long, so this is the fourth digit of the first digest; below, 20
  // past "signature " is the eleventh digit of the signature. Both offsets hold for every case,
  // because each signs the same file names again and digests and key have a fixed width.
  const std::size_t digestAt = manifest.find("sha256 ") + 10;
  const std::size_t signatureAt = manifest.find("signature ") + 20;
  const Case cases[] = {
      {"no manifest", [&] { std::filesystem::remove(m_dir.path() / "Manifest.sig"); }, BundleProblem::kNoManifest,
       u"Manifest.sig"},
      {"a trouble file changed", [&] { Flip("Troubles/a.db"); }, BundleProblem::kDigestDiffers, u"Troubles\\a.db"},
      {"the product file changed", [&] { Flip("product.db", 0); }, BundleProblem::kDigestDiffers, u"product.db"},
      {"the settings changed", [&] { Flip("Solvara.ini"); }, BundleProblem::kDigestDiffers, u"Solvara.ini"},
      {"a guide image changed", [&] { Flip("Guide/BRVDG-A-1/en_us/step.png", 20); }, BundleProblem::kDigestDiffers,
       u"Guide\\BRVDG-A-1\\en_us\\step.png"},
      {"a trouble file added", [&] { m_dir.Write("Troubles/planted.db", "x"); }, BundleProblem::kNotListed,
       u"Troubles\\planted.db"},
      {"a guide page added", [&] { m_dir.Write("Guide/BRVDG-A-1/en_us/more.html", "x"); }, BundleProblem::kNotListed,
       u"Guide\\BRVDG-A-1\\en_us\\more.html"},
      {"a trouble file removed", [&] { std::filesystem::remove(m_dir.path() / "Troubles/a.db"); },
       BundleProblem::kMissingFile, u"Troubles\\a.db"},
      {"a digest in the manifest changed", [&] { ChangeDigit(digestAt); }, BundleProblem::kBadSignature,
       u"Manifest.sig"},
      {"the signature changed", [&] { ChangeDigit(signatureAt); }, BundleProblem::kBadSignature,
       u"Manifest.sig"},
      {"signed with another key", [&] { ASSERT_TRUE(SignBundle(m_dir.W(), otherKey).Ok()); }, BundleProblem::kOtherKey,
       u"Manifest.sig"},
      {"not a manifest", [&] { m_dir.Write("Manifest.sig", "signed, honestly\n"); }, BundleProblem::kBadManifest,
       u"Manifest.sig"},
  };
  for (const Case& c : cases) {
    // Signing afresh replaces a manifest that the previous case removed, overwrote or signed with
    // the other key.
    ASSERT_TRUE(SignBundle(m_dir.W(), m_key).Ok()) << c.what;
    // m_bundle has to be signed before the tampering, or IsSigned() being false afterwards would
    // not show that a refused open drops the earlier bundle.
    ASSERT_TRUE(Open().Ok()) << c.what;
    c.tamper();
    const BundleCheck check = Open();
    EXPECT_EQ(check.eProblem, c.problem) << c.what << ": " << check.Message();
    EXPECT_EQ(check.strPath, c.path) << c.what;
    EXPECT_FALSE(m_bundle.IsSigned()) << c.what;
    // Put the folder back as it was for the next case.
    std::filesystem::remove(m_dir.path() / "Troubles/planted.db");
    // Removing a file that is not there is no error, so this can run after every case.
    std::filesystem::remove(m_dir.path() / "Guide/BRVDG-A-1/en_us/more.html");
    for (const char* name : kFiles) m_dir.Write(name, std::string("bytes of ") + name);
  }
}

TEST_F(RuleBundle, MessagesSayWhatIsWrong) {
  const std::pair<BundleCheck, std::string> cases[] = {
      {{BundleProblem::kNoManifest, u"Manifest.sig"}, "the rules are not signed: the data folder has no Manifest.sig"},
      {{BundleProblem::kNotListed, u"Troubles\\x.db"}, "Troubles\\x.db is not in the signed manifest"},
      {{BundleProblem::kDigestDiffers, u"product.db"}, "product.db differs from the file that was signed"},
      {{BundleProblem::kBadSignature, u"Manifest.sig"},
       "the signature of Manifest.sig does not verify: the manifest was changed"},
      {{BundleProblem::kOtherKey, u"Manifest.sig"}, "the rules are signed with a key other than this program's"},
  };
  // Compared in full, so any change of wording in Message() has to be made here as well.
  for (const auto& [check, message] : cases) EXPECT_EQ(check.Message(), message);
}

TEST_F(RuleBundle, ReadChecksTheBytesItHandsOut) {
  ASSERT_TRUE(SignBundle(m_dir.W(), m_key).Ok());
  ASSERT_TRUE(Open().Ok());
  // A file changed after the bundle was opened is refused when it is read,
  // and nothing of it is handed out.
  Flip("Troubles/a.db");
  // Filled beforehand to show that a refused read empties the string rather than leaving it alone.
  std::string bytes = "left over";
  EXPECT_EQ(m_bundle.Read(u"Troubles\\a.db", &bytes).eProblem, BundleProblem::kDigestDiffers);
  EXPECT_EQ(bytes, "");
  m_dir.Write("Troubles/late.db", "x");
  // On disk but added after signing, so the manifest does not have it.
  EXPECT_EQ(m_bundle.Read(u"Troubles\\late.db", &bytes).eProblem, BundleProblem::kNotListed);
  std::filesystem::remove(m_dir.path() / "product.db");
  EXPECT_EQ(m_bundle.Read(u"product.db", &bytes).eProblem, BundleProblem::kMissingFile);
  // Neither listed nor on disk, and absence is what gets reported. The path with ".." below is
  // answered with kNotListed instead.
  EXPECT_EQ(m_bundle.Read(u"Troubles\\never.db", &bytes).eProblem, BundleProblem::kMissingFile);
  // Nothing outside the folder, and nothing from a bundle nobody chose.
  EXPECT_EQ(m_bundle.Read(u"..\\outside.db", &bytes).eProblem, BundleProblem::kNotListed);
  EXPECT_EQ(CRuleBundle().Read(u"product.db", &bytes).eProblem, BundleProblem::kNoManifest);
  // An unsigned bundle reads what is there.
  const CRuleBundle plain = CRuleBundle::Unsigned(m_dir.W());
  EXPECT_FALSE(plain.IsSigned());
  // The same file that the signed bundle refused above.
  ASSERT_TRUE(plain.Read(u"Troubles\\late.db", &bytes).Ok());
  EXPECT_EQ(bytes, "x");
}


TEST_F(RuleBundle, RuleFilesInMemoryStandForTheFoldersOwn) {
  // Given out of order, to show that ListTroubleFiles sorts them itself.
  const CRuleBundle bundle = CRuleBundle::UnsignedWithRuleFiles(
      m_dir.W(), {{u"Troubles\\z.db", "z in memory"}, {u"product.db", "products in memory"}, {u"Troubles\\b.db", "b"}});
  EXPECT_FALSE(bundle.IsSigned());
  std::string bytes;
  ASSERT_TRUE(bundle.Read(u"PRODUCT.DB", &bytes).Ok());
  EXPECT_EQ(bytes, "products in memory");
  ASSERT_TRUE(bundle.Read(u"Troubles\\Z.db", &bytes).Ok());
  EXPECT_EQ(bytes, "z in memory");
  // The folder's own rule files are not read, even where they are there.
  EXPECT_EQ(bundle.Read(u"Troubles\\a.db", &bytes).eProblem, BundleProblem::kMissingFile);
  // Emptied by the failed read; it still held "z in memory" from the one before.
  EXPECT_EQ(bytes, "");
  // The rest comes from the folder.
  ASSERT_TRUE(bundle.Read(u"Solvara.ini", &bytes).Ok());
  EXPECT_EQ(bytes, "bytes of Solvara.ini");
  ASSERT_TRUE(bundle.Read(u"Guide\\BRVDG-A-1\\en_us\\step.png", &bytes).Ok());
  // The trouble files walked are those in memory, sorted; the folder's are listed as it lists them.
  std::vector<WString> names;
  ASSERT_EQ(bundle.ListTroubleFiles(&names), kErrorSuccess);
  // Names come without the "Troubles\\" in front, unlike the paths that Read takes.
  EXPECT_EQ(names, (std::vector<WString>{u"b.db", u"z.db"}));
  ASSERT_EQ(CRuleBundle::Unsigned(m_dir.W()).ListTroubleFiles(&names), kErrorSuccess);
  // The order in which a folder lists its files is not relied on, so the test sorts them before
  // comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WString>{u"a.db", u"common.db"}));
  // Without a trouble file there is nothing to walk.
  EXPECT_EQ(CRuleBundle::UnsignedWithRuleFiles(m_dir.W(), {{u"product.db", "p"}}).ListTroubleFiles(&names),
            kErrorFileNotFound);
  // The list still held the folder's two names. It is emptied on failure, and the folder's own
  // trouble files do not step in for the ones absent from memory.
  EXPECT_TRUE(names.empty());
  // Any error will do for a folder that does not exist; which one is left open.
  EXPECT_NE(CRuleBundle::Unsigned(m_dir.W() + u"\\none").ListTroubleFiles(&names), kErrorSuccess);
}

// Settings never read are no settings file at all, and not an empty one: a
// reader handed them takes no key and no section from them.
TEST(RunSettings, NothingReadIsNotAnEmptyFile) {
  TempDir dir;
  const CRunSettings none;
  EXPECT_EQ(none.Error(), kErrorFileNotFound);
  EXPECT_EQ(none.Text(), u"");
  RuleFileKey key;
  // The error of the settings themselves is passed on. Settings that were read but hold no key
  // give kErrorNotFound instead, as the empty file below does.
  EXPECT_EQ(ParseRuleFileKeySetting(none, &key), kErrorFileNotFound);

  const CRuleBundle bundle = CRuleBundle::Unsigned(dir.W());
  EXPECT_EQ(CRunSettings::Read(bundle).Error(), kErrorFileNotFound);
  dir.Write("Solvara.ini", "");
  // The bundle was made before this file existed and still finds it: each CRunSettings::Read goes
  // to the folder anew.
  const CRunSettings empty = CRunSettings::Read(bundle);
  EXPECT_EQ(empty.Error(), kErrorSuccess);
  EXPECT_EQ(ParseRuleFileKeySetting(empty, &key), kErrorNotFound);
  // The key is 32 hex digits, and both cases are accepted, unlike the hex in a manifest.
  dir.Write("Solvara.ini", "[Rules]\r\nFileKey=0123456789abcdef0123456789ABCDEF\r\n");
  // Read once: the file changed since is not what the copy holds.
  const CRunSettings read = CRunSettings::Read(bundle);
  const CRunSettings copy = read;
  dir.Write("Solvara.ini", "");
  // Going back to the emptied file would give kErrorNotFound here, so success shows that the copy
  // carries the text read earlier.
  EXPECT_EQ(ParseRuleFileKeySetting(copy, &key), kErrorSuccess);
}

}  // namespace
}  // namespace solvix
