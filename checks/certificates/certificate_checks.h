// The certificate family: exist_untrusted_publisher, a certificate of the
// machine's untrusted-publisher store whose name holds a text.
#pragma once

#include <span>

#include "engine/keyword_registry.h"

namespace solvix {

std::span<const KeywordDecl> CertificateKeywords();

}  // namespace solvix
