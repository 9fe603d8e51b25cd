// The certificates of the machine's "Disallowed" store (the untrusted
// publishers) as the registry keeps them: one subkey per certificate under
// the store's Certificates key, each with a binary value "Blob" that holds
// the certificate's properties as a sequence of records:
//
//   32-bit property id, 32-bit reserved word, 32-bit data length, data
//
// the next record following the data. The friendly name (11) and the
// description (13) are wide texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/registry.h"
#include "text/text.h"

namespace solvix {

inline constexpr WStringView kDisallowedCertificatesKey =
    u"SOFTWARE\\Microsoft\\SystemCertificates\\Disallowed\\Certificates";
inline constexpr std::uint32_t kCertFriendlyNameProperty = 11;
inline constexpr std::uint32_t kCertDescriptionProperty = 13;

// Calls `visit` with each record's id and data, in order, until it returns
// true (then true is returned). A record whose header or data would run past
// the end of the blob ends the walk; nothing beyond the blob is read.
bool WalkCertificateProperties(std::string_view blob,
                               const std::function<bool(std::uint32_t id, std::string_view data)>& visit);

// Whether the blob's friendly name or description, lower-cased, holds
// `lowerText`. A text ends at its first zero character.
bool CertificateNamesContain(std::string_view blob, WStringView lowerText);

// FindUntrustedCertificate: the certificates of the store in the registry's
// order, until one whose names hold the text (any case). False when the
// store does not open; a certificate that cannot be read is passed over.
bool FindUntrustedCertificate(IRegistry& registry, WStringView text);

}  // namespace solvix
