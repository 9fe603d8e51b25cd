// The Authenticode test of a file: WinVerifyTrust with the generic verify
// action, no user interface and no revocation checks. Outside Windows no
// file is signed.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file.h"
#include "text/text.h"

namespace solvix {

// WinVerifyTrust's answer for a file that carries no signature.
inline constexpr std::uint32_t kTrustNoSignature = 0x800B0100;  // TRUST_E_NOSIGNATURE

class IFileTrust {
 public:
  virtual ~IFileTrust() = default;
  // 0 when the file carries a valid signature, else WinVerifyTrust's answer.
  virtual std::uint32_t VerifyFile(WStringView path) = 0;
  // The same for a file this program holds open: the check reads through
  // `file` itself, so what is checked is what the handle holds, whatever is
  // at `path` (named for the system's messages) by then.
  virtual std::uint32_t VerifyOpenFile(CFile& file, WStringView path) = 0;
};

std::unique_ptr<IFileTrust> CreateSystemFileTrust();

// True when the file carries a valid signature.
inline bool IsFileSigned(IFileTrust& trust, WStringView path) { return trust.VerifyFile(path) == 0; }
inline bool IsFileSigned(IFileTrust& trust, CFile& file, WStringView path) {
  return trust.VerifyOpenFile(file, path) == 0;
}

}  // namespace solvix
