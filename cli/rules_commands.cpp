// solvix-cli rules encrypt|decrypt, trace decode: the tools of rule authors and
// support engineers. Rule authors write plain text; the program reads
// enciphered UTF-16 files.
#include <memory>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/file.h"
#include "streams/built_in_rules_key.h"
#include "streams/cipher.h"
#include "streams/line_reader.h"
#include "streams/rule_bundle.h"
#include "streams/secure_stream.h"

namespace solvix::cli {

namespace {

// The key from --key, else from the data folder's settings; says why not.
bool LoadKey(const std::string& keyText, const std::string& dataOption, RuleFileKey* key) {
  std::string message;
  // The tools of rule authors work on folders that are not signed (yet).
  if (ResolveRuleFileKey(keyText, true, CRuleBundle::Unsigned(ResolveDataFolder(dataOption)), key, &message))
    return true;
  PrintError(message);
  return false;
}

// Shared last step of Encrypt and Decrypt. The message names the path as the user typed it, and
// the result is the process's exit code, so callers return it as it is.
int WriteOutput(const std::string& outPath, std::string_view bytes) {
  if (const ErrorCode err = WriteWholeFile(ArgPath(outPath), bytes); err != kErrorSuccess) {
    PrintError(outPath + ": cannot be written (error " + std::to_string(err) + ")");
    return kExitFailure;
  }
  return kExitOk;
}

// Runs key, read, decode, encipher, write in that order, so a failure before the last step leaves
// OUT untouched. A key that cannot be had is a usage error (kExitUsage); trouble with the input or
// the cipher is kExitFailure.
int Encrypt(const std::string& plainPath, const std::string& outPath, const std::string& keyText,
            const std::string& dataOption) {
  RuleFileKey key;
  if (!LoadKey(keyText, dataOption, &key)) return kExitUsage;
  std::string bytes;
  if (const ErrorCode err = ReadWholeFile(ArgPath(plainPath), &bytes); err != kErrorSuccess) {
    PrintError(DescribeFileError(err, ArgPath(plainPath)));
    return kExitFailure;
  }
  WString text;
  std::string message;
  // The decoder sees bytes and no path, so its message gets the path put before it here.
  if (!DecodePlainText(bytes, &text, &message)) {
    PrintError(plainPath + ": " + message);
    return kExitFailure;
  }
  // The program's rule files end their lines with CR LF: its line reader
  // takes any two break units in a row as one break, so an empty line between
  // bare LFs would vanish and a verify run would number lines unlike the file.
  const std::string cipher = EncipherRuleText(key, WithCrLfLineBreaks(text));
  // An empty result is the only sign of failure, so it must not reach WriteOutput, which would
  // leave an empty file that Decrypt then refuses.
  if (cipher.empty()) {
    PrintError("the system's crypto library could not encipher the text");
    return kExitFailure;
  }
  return WriteOutput(outPath, cipher);
}

// The reverse of Encrypt: each check rules out one kind of wrong input before the next step relies
// on it, and output starts only after the last check. Line breaks are not turned back, so text
// enciphered from bare LFs returns with CR LF.
int Decrypt(const std::string& inPath, const std::string& outPath, const std::string& keyText,
            const std::string& dataOption) {
  RuleFileKey key;
  if (!LoadKey(keyText, dataOption, &key)) return kExitUsage;
  std::string cipher;
  if (const ErrorCode err = ReadWholeFile(ArgPath(inPath), &cipher); err != kErrorSuccess) {
    PrintError(DescribeFileError(err, ArgPath(inPath)));
    return kExitFailure;
  }
  // A block cipher works on whole blocks: 48 bytes pass, 40 leave a remainder of 8 and are
  // refused. The empty file needs its own test because 0 % 16 is 0.
  if (cipher.empty() || cipher.size() % CipherContext::kBlockSize != 0) {
    PrintError(inPath + ": not a rule file (its size is not a whole number of 16-byte blocks)");
    return kExitFailure;
  }
  CipherBlobPtr blob = CipherMakeBlob(key.bytes.data(), static_cast<std::uint32_t>(key.bytes.size()));
  const std::uint8_t vector[16] = {};
  CipherContextPtr context;
  std::vector<std::uint8_t> plain;
  // The order matters: the blob is tested before it is used, and CipherFinal may only use the
  // context once CipherInitialise has reported success. The || stops at the first failure, and all
  // three share one message.
  if (!blob ||
      CipherInitialise(kCipherAlgorithmAes256, blob.get(), vector, sizeof vector, kCipherDecipher, kCipherModeEcb, 0,
                       &context) != kCipherOk ||
      CipherFinal(context.get(), reinterpret_cast<const std::uint8_t*>(cipher.data()),
                  static_cast<std::uint32_t>(cipher.size()), &plain) != kCipherOk) {
    PrintError(inPath + ": does not decipher (bad padding: a wrong key, or not a rule file)");
    return kExitFailure;
  }
  // A wrong key can by chance leave valid padding, so the plain bytes are tested too. The size
  // test comes first because it guards plain[0] and plain[1]; FF FE is the little-endian mark, and
  // an odd size would cut a UTF-16 unit in half.
  if (plain.size() < 2 || plain[0] != 0xFF || plain[1] != 0xFE || plain.size() % 2 != 0) {
    PrintError(inPath + ": deciphers, but not to UTF-16 text with a byte order mark (a wrong key?)");
    return kExitFailure;
  }
  // The two bytes of the mark are skipped, so the UTF-8 text does not begin with one: of 10 plain
  // bytes, 8 remain, which are four units.
  const std::string utf8 = ToUtf8(Utf16ToText(plain.data() + 2, plain.size() - 2, true));
  // OUT is optional for decrypt, and its field stays empty when it is not given.
  if (outPath.empty()) {
    WriteStdout(utf8);
    return kExitOk;
  }
  return WriteOutput(outPath, utf8);
}

// Writes the data folder's signed manifest.
int Sign(const std::string& keyPath, const std::string& dataOption) {
  std::string pem;
  if (const ErrorCode err = ReadWholeFile(ArgPath(keyPath), &pem); err != kErrorSuccess) {
    PrintError(DescribeFileError(err, ArgPath(keyPath)));
    return kExitUsage;
  }
  P256PrivateKey key;
  if (const ErrorCode err = P256PrivateKeyFromPem(pem, &key); err != kErrorSuccess) {
    // Tells a build that cannot sign at all from a key file with the wrong content; only the
    // second message names the file.
    PrintError(err == kErrorNotSupported ? std::string("rule bundles are signed with the Linux build")
                                         : keyPath + ": no P-256 private key in PEM");
    return kExitUsage;
  }
  const WString folder = ResolveDataFolder(dataOption);
  const BundleCheck signedBundle = SignBundle(folder, key);
  if (!signedBundle.Ok()) {
    PrintError(ToUtf8(folder) + ": " + signedBundle.Message());
    return kExitFailure;
  }
  return kExitOk;
}

// Checks the data folder as scans do, with this program's key.
int VerifySignature(const std::string& dataOption) {
  const WString folder = ResolveDataFolder(dataOption);
  CRuleBundle bundle;
  // The bundle is opened just for the outcome of its check and is dropped on return.
  const BundleCheck check = CRuleBundle::OpenSigned(folder, BuiltInRulesKey(), &bundle);
  if (!check.Ok()) {
    PrintError(ToUtf8(folder) + ": " + check.Message());
    return kExitUsage;
  }
  WriteStdout(ToUtf8(folder) + ": the rule bundle is signed with this program's key\n");
  return kExitOk;
}

// Does no decoding itself: the reader hands over each line ready as text, and this loop turns it
// into UTF-8 ending in a single LF.
int DecodeTrace(const std::string& logPath) {
  CLineReaderAuto reader;
  if (const ErrorCode err = reader.Open(ArgPath(logPath)); err != kErrorSuccess) {
    PrintError(DescribeFileError(err, ArgPath(logPath)));
    return kExitFailure;
  }
  WString line;
  std::string out;
  while (reader.ReadLine(line, kCpAcp)) {
    out += ToUtf8(line);
    out += '\n';
    // Writes whenever more than 65536 bytes have gathered, so a long log is never held whole; the
    // buffer exceeds that by at most one line.
    if (out.size() > (1u << 16)) {
      WriteStdout(out);
      out.clear();
    }
  }
  // Writes what the loop left over; for a short log this is the only write.
  WriteStdout(out);
  return kExitOk;
}

}  // namespace

// Only declares the commands; the callbacks run later, while the command line is parsed. They hold
// exitCode by reference, so the caller's variable must outlive the parse.
void RegisterRulesCommands(CLI::App& app, int& exitCode) {
  auto* rules =
      app.add_subcommand("rules", "Rule-file tools: encipher plain rules, decipher rule files, lint and test plain rules, sign a data folder");
  rules->require_subcommand(1);

  struct Options {
    std::string in, out, key, data;
  };
  // CLI11 keeps references to these fields and fills them after this function has returned. The
  // callback's copy of the shared pointer keeps them alive; a local Options would dangle.
  auto encrypt = std::make_shared<Options>();
  auto* enc = rules->add_subcommand("encrypt", "Encipher a plain rule file (UTF-8 or UTF-16) into a rule file");
  enc->add_option("PLAIN", encrypt->in, "plain text rules")->required();
  enc->add_option("OUT", encrypt->out, "enciphered rule file to write")->required();
  enc->add_option("--key", encrypt->key, "the rule-file key (32 hexadecimal digits)");
  enc->add_option("--data", encrypt->data, "data folder whose Solvara.ini holds the key");
  enc->callback([encrypt, &exitCode] { exitCode = Encrypt(encrypt->in, encrypt->out, encrypt->key, encrypt->data); });

  auto decrypt = std::make_shared<Options>();
  auto* dec = rules->add_subcommand("decrypt", "Decipher a rule file to UTF-8 text");
  dec->add_option("IN", decrypt->in, "enciphered rule file")->required();
  dec->add_option("OUT", decrypt->out, "UTF-8 file to write (default: standard output)");
  dec->add_option("--key", decrypt->key, "the rule-file key (32 hexadecimal digits)");
  dec->add_option("--data", decrypt->data, "data folder whose Solvara.ini holds the key");
  dec->callback([decrypt, &exitCode] { exitCode = Decrypt(decrypt->in, decrypt->out, decrypt->key, decrypt->data); });

  AddLintCommand(rules, exitCode);
  AddRulesTestCommand(rules, exitCode);

  auto signing = std::make_shared<Options>();
  auto* sign = rules->add_subcommand(
      "sign", "Write the data folder's signed manifest (Manifest.sig): the SHA-256 of every file the program reads");
  // Here --key is the path of a PEM file, while for encrypt and decrypt it is the key's digits
  // themselves.
  sign->add_option("--key", signing->key, "the maker's P-256 private key (PEM)")->required();
  sign->add_option("DATA", signing->data, "the data folder")->required();
  sign->callback([signing, &exitCode] { exitCode = Sign(signing->key, signing->data); });

  auto checking = std::make_shared<Options>();
  auto* verifySignature = rules->add_subcommand(
      "verify-signature", "Check a data folder against its signed manifest with this program's key, as scans do");
  verifySignature->add_option("DATA", checking->data, "the data folder")->required();
  verifySignature->callback([checking, &exitCode] { exitCode = VerifySignature(checking->data); });

  auto* trace = app.add_subcommand("trace", "Trace-log tools");
  trace->require_subcommand(1);
  auto log = std::make_shared<std::string>();
  auto* decode = trace->add_subcommand("decode", "Print a trace log with its encoded lines decoded");
  decode->add_option("LOG", *log, "trace log file")->required();
  decode->callback([log, &exitCode] { exitCode = DecodeTrace(*log); });
}

}  // namespace solvix::cli
