// The signed rule bundle: what the program reads from its data folder, vouched
// for by the maker.
//
// The data folder holds a manifest, "Manifest.sig", that lists the SHA-256 of
// every file the program reads from the folder (product.db, Troubles\*.db,
// Solvara.ini, the guide pages and their images under Guide\) and carries an
// ECDSA P-256 signature over its own text. The program holds the maker's
// public key and accepts a folder only when the signature verifies with it,
// every listed file is there with its digest, and every file it would read is
// listed. The cipher of the rule files keeps nobody from writing them (its
// key stands beside them), so the signature is what says who wrote them.
//
// The manifest is UTF-8 text, lines ended by a line feed alone:
//
//   solvix-rule-bundle 1
//   key <the signer's public key: the uncompressed point, 130 hex digits>
//   sha256 <64 hex digits> <path below the data folder, backslashes between folders>
//   ...
//   signature <r and s, 128 hex digits>
//
// The signature signs the SHA-256 of every byte before the line "signature".
// Paths are listed once each (compared without regard to case, as Windows
// finds them), sorted that way, never absolute and never with "." or ".."
// parts. The "key" line names the key that signed, so that a bundle signed
// with another key is told apart from one whose signature was damaged; it is
// never trusted for itself.
//
// A bundle is checked once when a run is set up, and each file again when it
// is used: Read reads it once and checks its digest on the very bytes it
// hands out, which the caller then deciphers or parses.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/signature.h"
#include "text/text.h"

namespace solvix {

inline constexpr WStringView kBundleManifestName = u"Manifest.sig";
// The guide window writes this file beside the guide pages for the page to
// read; the program never takes it from the folder, so it is not listed.
inline constexpr WStringView kGuideDataFileName = u"data.xml";

struct BundleEntry {
  WString strPath;  // below the data folder
  Sha256Digest digest{};
};

enum class BundleProblem {
  kNone,
  kNoManifest,       // the folder has no manifest: an unsigned bundle
  kBadManifest,      // the manifest is not in the form above
  kOtherKey,         // signed, but with a key other than the program's
  kBadSignature,     // the signature does not verify: the manifest was changed
  kMissingFile,      // a listed file is not there
  kDigestDiffers,    // a file differs from its listed digest
  kNotListed,        // a file the program reads is not in the manifest
  kUnreadable,       // a file (or the manifest) cannot be read
  kBadKey,           // signing: the private key cannot be used
};

struct BundleCheck {
  BundleProblem eProblem = BundleProblem::kNone;
  WString strPath;  // the file concerned, below the data folder (the manifest for its own problems)
  ErrorCode nError = kErrorSuccess;  // the read error for kUnreadable
  std::size_t nLine = 0;             // the manifest line for kBadManifest

  bool Ok() const { return eProblem == BundleProblem::kNone; }
  // What is wrong, in a sentence for the user.
  std::string Message() const;
  // A read's outcome as an error code: 0; kErrorFileNotFound for a missing
  // file; the file's own error when it is there but cannot be read (5 access
  // denied, a folder included; 222 a pipe or a device); kErrorInvalidImageHash
  // when the signed manifest does not vouch for it (not listed, changed since
  // it was signed, no manifest).
  ErrorCode ReadError() const;
};

// The manifest's text up to its "signature" line, for the entries given (in
// any order: they are sorted here) and the signer's key.
std::string ManifestBody(std::vector<BundleEntry> entries, const P256PublicKey& signer);
// A whole manifest: the body and its signature line.
std::string ManifestText(std::string_view body, const P256Signature& signature);

struct ParsedManifest {
  std::string strBody;  // the signed bytes
  P256PublicKey signer;
  std::vector<BundleEntry> arrEntries;
  P256Signature signature{};
};
BundleCheck ParseManifest(std::string_view text, ParsedManifest* manifest);

// The files below `dataFolder` that the program reads: product.db,
// Solvara.ini, Troubles\*.db and everything under Guide\ but the guide data
// files. Paths below the folder, sorted as a manifest lists them.
std::vector<WString> ListBundleFiles(WStringView dataFolder);

// Writes the manifest of `dataFolder`, signed with `key`.
BundleCheck SignBundle(WStringView dataFolder, const P256PrivateKey& key);

// A data folder as the program may read it: either checked against its
// signed manifest, or taken as it stands where the user has said so (a rule
// author's own machine). Made by the composition root and handed down; the
// readers of the folder's files go through Read.
class CRuleBundle {
 public:
  // A file a bundle holds in memory: its path below the folder, its bytes.
  struct MemoryFile {
    WString strPath;
    std::string bytes;
  };

  // A folder whose files are read as they are.
  static CRuleBundle Unsigned(WStringView dataFolder);
  // An unsigned folder whose rule files (product.db, Troubles\*.db) are
  // `ruleFiles` in memory rather than what the folder holds: a rule author's
  // plain rules enciphered for one run and never written (`rules test`).
  // The trouble files walked are these alone; the rest (Solvara.ini,
  // Guide\) is read from the folder.
  static CRuleBundle UnsignedWithRuleFiles(WStringView dataFolder, std::vector<MemoryFile> ruleFiles);
  // Checks the folder against its manifest and `key`; *bundle is a signed
  // bundle of the folder only when the answer is Ok().
  static BundleCheck OpenSigned(WStringView dataFolder, const P256PublicKey& key, CRuleBundle* bundle);

  // Reads nothing: a run must be told which kind of bundle it reads.
  CRuleBundle() = default;

  bool IsSigned() const { return m_bSigned; }
  const WString& Folder() const { return m_strFolder; }

  // Reads the file `path` below the folder whole, once. In a signed bundle
  // the file must be listed and the bytes read must have its digest; the
  // bytes handed out are those that were checked.
  BundleCheck Read(WStringView path, std::string* bytes) const;

  // The names of the trouble files (Troubles\*.db) a walk reads, in the
  // order the folder lists them ("." and ".." left out), or those held in
  // memory, sorted. The listing's error when the folder cannot be listed
  // (2 or 3 when there is nothing to list).
  ErrorCode ListTroubleFiles(std::vector<WString>* names) const;

 private:
  WString m_strFolder;
  bool m_bUsable = false;  // made by Unsigned or OpenSigned: a bundle left as made reads nothing
  bool m_bSigned = false;
  std::vector<BundleEntry> m_arrEntries;  // sorted by path, without case
  // The rule files held in memory, sorted by path without case; null when
  // the folder's own are read. Shared: a bundle is handed down by value.
  std::shared_ptr<const std::vector<MemoryFile>> m_pRuleFiles;
};

}  // namespace solvix
