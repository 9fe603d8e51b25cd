/*
 * Builds, parses and checks the text manifest of a data folder, and reads the folder's files
 * against it. Signing digests the listed files, writes the body and appends the signature line;
 * opening parses that text back, compares the key, verifies the signature over the body and only
 * then compares the files with the entries. Both use ListBundleFiles, so what gets signed and what
 * must be listed at opening are the same set. Outcomes travel as BundleCheck values, whose default
 * state means success.
 */
#include "streams/rule_bundle.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/folder.h"

namespace solvix {

namespace {

constexpr std::string_view kHeaderLine = "solvix-rule-bundle 1";
constexpr std::string_view kKeyTag = "key ";
constexpr std::string_view kDigestTag = "sha256 ";
constexpr std::string_view kSignatureTag = "signature ";
constexpr WStringView kProductFile = u"product.db";
constexpr WStringView kSettingsFile = u"Solvara.ini";  // streams/rule_key_setting.h names it for its readers
constexpr WStringView kTroublesFolder = u"Troubles";
constexpr WStringView kGuideFolder = u"Guide";

constexpr char kHexDigits[] = "0123456789abcdef";

// The high half of a byte comes first: 0xA7 becomes "a7". The digits must stay lower case, since
// HexValue takes no capitals.
template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  std::string out;
  out.reserve(2 * N);
  for (std::uint8_t b : bytes) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 15]);
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // the manifest is written in lower case only
}

// The text must have exactly two digits per byte. On a bad digit the bytes before it are already
// written, so the output counts only when the answer is true.
template <std::size_t N>
bool ParseHex(std::string_view text, std::array<std::uint8_t, N>* bytes) {
  if (text.size() != 2 * N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    (*bytes)[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

bool PathLess(const WString& a, const WString& b) { return CompareNoCase(a, b) < 0; }

// A path below the folder: parts between backslashes, none empty, "." or
// "..", no drive, no slash (which Linux would take as a separator).
bool IsBundlePath(WStringView path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    // Without a further backslash find gives npos, which min turns into the length, so the last
    // part is cut like the others. In Guide\a.htm the parts run from 0 to 5 and from 6 to 11.
    const std::size_t end = std::min(path.find(u'\\', start), path.size());
    const WStringView part = path.substr(start, end - start);
    if (part.empty() || part == u"." || part == u"..") return false;
    if (part.find_first_of(u"/:") != WStringView::npos) return false;
    if (end == path.size()) return true;
    // After a trailing backslash start equals the length, so the next part is empty and the path
    // is refused.
    start = end + 1;
  }
}

// A binary search, which works only on entries in PathLess order; ParseManifest refuses any other
// order. The search stops at the first entry not less than the path, which may be a different
// file, hence the equality test. The result points into the vector and must not outlive it.
const BundleEntry* FindEntry(const std::vector<BundleEntry>& entries, WStringView path) {
  const auto it = std::lower_bound(entries.begin(), entries.end(), path, [](const BundleEntry& e, WStringView p) {
    return CompareNoCase(e.strPath, p) < 0;
  });
  return it != entries.end() && EqualsNoCase(it->strPath, path) ? &*it : nullptr;
}

// The files a bundle may hold in memory: product.db and Troubles\*.db.
bool IsRuleFilePath(WStringView path) {
  if (EqualsNoCase(path, kProductFile)) return true;
  // Exactly one backslash is allowed: Troubles\a.db passes, Troubles\x\a.db does not.
  const std::size_t cut = path.find(u'\\');
  return cut != WStringView::npos && EqualsNoCase(path.substr(0, cut), kTroublesFolder) &&
         path.find(u'\\', cut + 1) == WStringView::npos;
}

BundleCheck Problem(BundleProblem problem, WStringView path, ErrorCode error = kErrorSuccess) {
  BundleCheck check;
  check.eProblem = problem;
  check.strPath = WString(path);
  check.nError = error;
  return check;
}

// A null entry means there is no digest to compare, as when signing or reading an unsigned folder.
// After a failed comparison the bytes are still filled in, so a caller that hands them on must
// clear them.
BundleCheck ReadChecked(const WString& folder, const BundleEntry* entry, WStringView path, std::string* bytes) {
  const ErrorCode err = ReadWholeFile(folder + u"\\" + WString(path), bytes);
  // A missing parent folder counts as a missing file too, so that ReadError gives one code for
  // both.
  if (err == kErrorFileNotFound || err == kErrorPathNotFound) return Problem(BundleProblem::kMissingFile, path, err);
  if (err != kErrorSuccess) return Problem(BundleProblem::kUnreadable, path, err);
  if (!entry) return {};
  Sha256Digest digest;
  if (const ErrorCode hashed = ComputeSha256(*bytes, &digest); hashed != kErrorSuccess)
    return Problem(BundleProblem::kUnreadable, path, hashed);
  if (digest != entry->digest) return Problem(BundleProblem::kDigestDiffers, path);
  return {};
}

// Walks depth first and adds paths that begin with `relative`, the form a manifest lists. The
// guide data file is left out at every depth. Where First fails, as in a data folder without
// Guide, nothing is added.
void ListTree(const WString& folder, const WString& relative, std::vector<WString>* out) {
  CFindFile finder;
  FindData entry;
  if (finder.First(folder + u"\\" + relative + u"\\*", &entry) != kErrorSuccess) return;
  do {
    // Without this the walk would enter "." and call itself without end.
    if (entry.IsDotEntry()) continue;
    const WString path = relative + u"\\" + entry.m_strName;
    if (entry.IsDirectory()) {
      ListTree(folder, path, out);
    } else if (!EqualsNoCase(entry.m_strName, kGuideDataFileName)) {
      out->push_back(path);
    }
  } while (finder.Next(&entry));
}

}  // namespace

ErrorCode BundleCheck::ReadError() const {
  switch (eProblem) {
    case BundleProblem::kNone: return kErrorSuccess;
    case BundleProblem::kMissingFile: return kErrorFileNotFound;
    // The fallback keeps an unreadable file from being reported as success when no error code was
    // recorded.
    case BundleProblem::kUnreadable: return nError != kErrorSuccess ? nError : kErrorReadFault;
    default: return kErrorInvalidImageHash;
  }
}

std::string BundleCheck::Message() const {
  const std::string path = ToUtf8(strPath);
  switch (eProblem) {
    case BundleProblem::kNone: return "the rule bundle is signed";
    case BundleProblem::kNoManifest:
      return "the rules are not signed: the data folder has no " + ToUtf8(kBundleManifestName);
    case BundleProblem::kBadManifest:
      return ToUtf8(kBundleManifestName) + " is not a rule bundle manifest (line " + std::to_string(nLine) + ")";
    case BundleProblem::kOtherKey: return "the rules are signed with a key other than this program's";
    case BundleProblem::kBadSignature:
      return "the signature of " + ToUtf8(kBundleManifestName) + " does not verify: the manifest was changed";
    case BundleProblem::kMissingFile: return path + " is listed in the signed manifest but missing";
    case BundleProblem::kDigestDiffers: return path + " differs from the file that was signed";
    case BundleProblem::kNotListed: return path + " is not in the signed manifest";
    case BundleProblem::kUnreadable: return path + " cannot be read (error " + std::to_string(nError) + ")";
    case BundleProblem::kBadKey: return "the key cannot sign (error " + std::to_string(nError) + ")";
  }
  // Each enumerator returns above. Having no default case lets a compiler warn when a new one is
  // not handled.
  return "the rule bundle cannot be used";
}

// The signature covers the digest of these very bytes, so spacing, order and line ends must match
// what ParseManifest accepts and cuts out again. Each path may come only once, ignoring case,
// because the parser refuses a repeat.
std::string ManifestBody(std::vector<BundleEntry> entries, const P256PublicKey& signer) {
  std::sort(entries.begin(), entries.end(),
            [](const BundleEntry& a, const BundleEntry& b) { return PathLess(a.strPath, b.strPath); });
  std::string body(kHeaderLine);
  body += '\n';
  body += kKeyTag;
  body += Hex(signer.point);
  body += '\n';
  for (const BundleEntry& entry : entries) {
    body += kDigestTag;
    body += Hex(entry.digest);
    body += ' ';
    body += ToUtf8(entry.strPath);
    body += '\n';
  }
  return body;
}

// The body must end with its line feed, as ManifestBody leaves it, because the signature tag is
// appended directly.
std::string ManifestText(std::string_view body, const P256Signature& signature) {
  std::string text(body);
  text += kSignatureTag;
  text += Hex(signature);
  text += '\n';
  return text;
}

// One pass in which the line number says what is expected: the header, the key, then entries until
// the signature line. Only the form is checked here; whether the key and signature are the right
// ones is for OpenSigned to decide. After a refusal the output may be partly filled.
BundleCheck ParseManifest(std::string_view text, ParsedManifest* manifest) {
  *manifest = ParsedManifest{};
  std::size_t lineNumber = 0;
  std::size_t at = 0;
  // Captures the counter by reference, so it reports the line reached at the time of the call.
  auto bad = [&lineNumber] {
    BundleCheck check = Problem(BundleProblem::kBadManifest, kBundleManifestName);
    check.nLine = lineNumber;
    return check;
  };
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    ++lineNumber;
    if (end == std::string_view::npos) return bad();  // every line ends with its line feed
    const std::string_view line = text.substr(at, end - at);
    // Kept because `at` moves on before the line is recognised, and the signed body ends where the
    // signature line starts.
    const std::size_t lineStart = at;
    at = end + 1;
    if (lineNumber == 1) {
      if (line != kHeaderLine) return bad();
    } else if (lineNumber == 2) {
      // The tag is compared first: substr from a position past the end throws, and the || keeps
      // the second substr from running on a line shorter than the tag.
      if (line.substr(0, kKeyTag.size()) != kKeyTag ||
          !ParseHex(line.substr(kKeyTag.size()), &manifest->signer.point))
        return bad();
    } else if (line.substr(0, kSignatureTag.size()) == kSignatureTag) {
      // The last line: nothing may follow what the signature covers.
      if (at != text.size() || !ParseHex(line.substr(kSignatureTag.size()), &manifest->signature)) return bad();
      manifest->strBody = std::string(text.substr(0, lineStart));
      return {};
    } else {
      BundleEntry entry;
      if (line.substr(0, kDigestTag.size()) != kDigestTag) return bad();
      const std::string_view rest = line.substr(kDigestTag.size());
      // 66 is 64 digits, a space and at least one character of path, so index 64 and the substr
      // from 65 stay inside the line.
      if (rest.size() < 66 || rest[64] != ' ' || !ParseHex(rest.substr(0, 64), &entry.digest)) return bad();
      entry.strPath = FromUtf8(rest.substr(65));
      if (!IsBundlePath(entry.strPath)) return bad();
      // Sorted and each path once, so that a lookup finds the one entry.
      if (!manifest->arrEntries.empty() && !PathLess(manifest->arrEntries.back().strPath, entry.strPath)) return bad();
      manifest->arrEntries.push_back(std::move(entry));
    }
  }
  // The text ended after a complete line, so the number given is that of the line expected next: 1
  // for an empty text, 2 after the header alone.
  ++lineNumber;
  return bad();  // no signature line
}

// A new kind of file that the program reads from the folder must be added here; otherwise
// SignBundle does not list it and Read refuses it in a signed bundle. Files that are absent are
// left out without an error.
std::vector<WString> ListBundleFiles(WStringView dataFolder) {
  const WString folder(dataFolder);
  std::vector<WString> files;
  for (WStringView name : {kProductFile, kSettingsFile}) {
    FileStatus status;
    if (GetFileStatus(folder + u"\\" + WString(name), &status) == kErrorSuccess && !status.IsDirectory())
      files.emplace_back(name);
  }
  CFindFile finder;
  FindData entry;
  // Troubles is taken flat, without its subfolders, while Guide is walked to its full depth.
  if (finder.First(folder + u"\\" + WString(kTroublesFolder) + u"\\*.db", &entry) == kErrorSuccess) {
    do {
      if (!entry.IsDotEntry() && !entry.IsDirectory()) files.push_back(WString(kTroublesFolder) + u"\\" + entry.m_strName);
    } while (finder.Next(&entry));
  }
  ListTree(folder, WString(kGuideFolder), &files);
  std::sort(files.begin(), files.end(), PathLess);
  return files;
}

// The manifest is written last, so a failure before that leaves an earlier one untouched. It is
// not among the files ListBundleFiles names at the top of the folder, so signing again does not
// list the old manifest.
BundleCheck SignBundle(WStringView dataFolder, const P256PrivateKey& key) {
  const WString folder(dataFolder);
  std::vector<BundleEntry> entries;
  for (const WString& path : ListBundleFiles(folder)) {
    std::string bytes;
    if (const BundleCheck read = ReadChecked(folder, nullptr, path, &bytes); !read.Ok()) return read;
    BundleEntry entry{path, {}};
    if (const ErrorCode err = ComputeSha256(bytes, &entry.digest); err != kErrorSuccess)
      return Problem(BundleProblem::kUnreadable, path, err);
    entries.push_back(std::move(entry));
  }
  const std::string body = ManifestBody(std::move(entries), key.publicKey);
  Sha256Digest digest;
  P256Signature signature;
  // A failure to digest the body is reported like a failure to sign, with the cause in nError.
  if (const ErrorCode err = ComputeSha256(body, &digest); err != kErrorSuccess)
    return Problem(BundleProblem::kBadKey, {}, err);
  if (const ErrorCode err = SignP256(key, digest, &signature); err != kErrorSuccess)
    return Problem(BundleProblem::kBadKey, {}, err);
  if (const ErrorCode err = WriteWholeFile(folder + u"\\" + WString(kBundleManifestName), ManifestText(body, signature));
      err != kErrorSuccess)
    return Problem(BundleProblem::kUnreadable, kBundleManifestName, err);
  return {};
}

// The folder is not touched here, so a wrong one shows only at the first read. With m_bSigned left
// false, Read passes no entry and no digest is compared.
CRuleBundle CRuleBundle::Unsigned(WStringView dataFolder) {
  CRuleBundle bundle;
  bundle.m_strFolder = WString(dataFolder);
  bundle.m_bUsable = true;
  return bundle;
}

CRuleBundle CRuleBundle::UnsignedWithRuleFiles(WStringView dataFolder, std::vector<MemoryFile> ruleFiles) {
  CRuleBundle bundle = Unsigned(dataFolder);
  // Read finds these files by binary search in the same order.
  std::sort(ruleFiles.begin(), ruleFiles.end(),
            [](const MemoryFile& a, const MemoryFile& b) { return PathLess(a.strPath, b.strPath); });
  // Even an empty list gives a non-null pointer, so the folder's own rule files stay out of use
  // and Read reports product.db as missing.
  bundle.m_pRuleFiles = std::make_shared<const std::vector<MemoryFile>>(std::move(ruleFiles));
  return bundle;
}

// The bundle is reset first and filled in only at the end, so each early return leaves one that
// reads nothing. The entries may be relied on only after the signature has verified.
BundleCheck CRuleBundle::OpenSigned(WStringView dataFolder, const P256PublicKey& key, CRuleBundle* bundle) {
  *bundle = CRuleBundle{};
  const WString folder(dataFolder);
  std::string text;
  const ErrorCode err = ReadWholeFile(folder + u"\\" + WString(kBundleManifestName), &text);
  if (err == kErrorFileNotFound || err == kErrorPathNotFound) return Problem(BundleProblem::kNoManifest, kBundleManifestName);
  if (err != kErrorSuccess) return Problem(BundleProblem::kUnreadable, kBundleManifestName, err);
  ParsedManifest manifest;
  if (BundleCheck parsed = ParseManifest(text, &manifest); !parsed.Ok()) return parsed;
  // Compared before the signature, which would otherwise fail and hide the real cause. The
  // verification below uses the caller's key, not the one in the text.
  if (manifest.signer.point != key.point) return Problem(BundleProblem::kOtherKey, kBundleManifestName);
  Sha256Digest digest;
  if (ComputeSha256(manifest.strBody, &digest) != kErrorSuccess)
    return Problem(BundleProblem::kUnreadable, kBundleManifestName, kErrorInternalError);
  if (VerifyP256(key, digest, manifest.signature) != kErrorSuccess)
    return Problem(BundleProblem::kBadSignature, kBundleManifestName);
  // Everything listed is there as it was signed, and nothing the program
  // reads is left out.
  for (const BundleEntry& entry : manifest.arrEntries) {
    std::string bytes;
    if (BundleCheck read = ReadChecked(folder, &entry, entry.strPath, &bytes); !read.Ok()) return read;
  }
  // The other direction: a Troubles\extra.db added after signing has no entry and is refused here.
  // A stray file that ListBundleFiles does not name passes here, but Read refuses it as not
  // listed.
  for (const WString& path : ListBundleFiles(folder)) {
    if (!FindEntry(manifest.arrEntries, path)) return Problem(BundleProblem::kNotListed, path);
  }
  bundle->m_strFolder = folder;
  bundle->m_bUsable = true;
  bundle->m_bSigned = true;
  bundle->m_arrEntries = std::move(manifest.arrEntries);
  return {};
}

BundleCheck CRuleBundle::Read(WStringView path, std::string* bytes) const {
  // Cleared first, so that the refusals below hand out nothing.
  bytes->clear();
  if (!m_bUsable) return Problem(BundleProblem::kNoManifest, kBundleManifestName);
  // Nothing outside the folder, signed or not (a guide page names its images).
  if (!IsBundlePath(path)) return Problem(BundleProblem::kNotListed, path);
  // For rule files the memory list replaces the folder entirely: one that is not held there is
  // reported missing, even if the folder has it.
  if (m_pRuleFiles && IsRuleFilePath(path)) {
    const auto it = std::lower_bound(m_pRuleFiles->begin(), m_pRuleFiles->end(), path,
                                     [](const MemoryFile& f, WStringView p) { return CompareNoCase(f.strPath, p) < 0; });
    if (it == m_pRuleFiles->end() || !EqualsNoCase(it->strPath, path)) return Problem(BundleProblem::kMissingFile, path);
    *bytes = it->bytes;
    return {};
  }
  const BundleEntry* entry = nullptr;
  if (m_bSigned) {
    entry = FindEntry(m_arrEntries, path);
    // A file that is neither listed nor there is just missing (a data
    // folder without product.db is one the rules allow).
    if (!entry) {
      // Existence only chooses the answer, which ReadError turns into kErrorInvalidImageHash for a
      // file that is there and kErrorFileNotFound for one that is not.
      return PathExists(m_strFolder + u"\\" + WString(path)) ? Problem(BundleProblem::kNotListed, path)
                                                            : Problem(BundleProblem::kMissingFile, path);
    }
  }
  // The name as listed: Linux tells the case of names apart.
  BundleCheck check = ReadChecked(m_strFolder, entry, entry ? WStringView(entry->strPath) : path, bytes);
  // ReadChecked fills the bytes before it compares the digest, so refused content is dropped here.
  if (!check.Ok()) bytes->clear();
  return check;
}

ErrorCode CRuleBundle::ListTroubleFiles(std::vector<WString>* names) const {
  names->clear();
  const WString prefix = WString(kTroublesFolder) + u"\\";
  if (m_pRuleFiles) {
    for (const MemoryFile& file : *m_pRuleFiles) {
      // The prefix has 9 characters, so Troubles\a.db gives a.db; the size test leaves out a path
      // with no name after it.
      if (file.strPath.size() > prefix.size() && EqualsNoCase(WStringView(file.strPath).substr(0, prefix.size()), prefix))
        names->push_back(file.strPath.substr(prefix.size()));
    }
    return names->empty() ? kErrorFileNotFound : kErrorSuccess;
  }
  CFindFile finder;
  FindData entry;
  // In a signed bundle too the names come from the folder, not from the manifest. A file added
  // since the opening can therefore appear here, and Read then refuses it.
  if (const ErrorCode err = finder.First(m_strFolder + u"\\" + prefix + u"*.db", &entry); err != kErrorSuccess) return err;
  do {
    if (!entry.IsDotEntry()) names->push_back(entry.m_strName);
  } while (finder.Next(&entry));
  return kErrorSuccess;
}

}  // namespace solvix
