// Bytes of no format at all, the same for the same seed: what a file picked
// by mistake holds as far as a reader can tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace solvix::testing {

inline std::string NoiseBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

}  // namespace solvix::testing
