// Copies of the shipped sample report (data/sample, with the event file and
// logs the collector put beside it) for tests that compare two reports of
// one computer: as it stands, and with one of its troubles fixed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace solvix::testing {

// The trouble the fixed copy no longer shows, and its description.
inline constexpr const char* kFixedSampleTrouble = "VL-2003";
inline constexpr const char* kFixedSampleDescription = "The hosts file redirects the Vaultline update server.";

// data/sample copied into `folder` (made when missing); its report is
// `folder`/sample.qrp.
inline void CopySample(const std::filesystem::path& sourceDir, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy(sourceDir / "data" / "sample", folder,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The same, with the hosts file's line that redirects the update server
// commented out (the customer's fix for kFixedSampleTrouble); the rest of
// the report is byte for byte the sample's.
inline void CopySampleWithHostsFixed(const std::filesystem::path& sourceDir, const std::filesystem::path& folder) {
  CopySample(sourceDir, folder);
  const std::filesystem::path report = folder / "sample.qrp";
  std::string bytes;
  {
    std::ifstream in(report, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto utf16 = [](const std::string& ascii) {
    std::string out;
    for (const char c : ascii) out += {c, '\0'};
    return out;
  };
  const std::string redirect = utf16("\t127.0.0.1       update.quorin.example");
  const std::size_t at = bytes.find(redirect);
  ASSERT_NE(at, std::string::npos) << "the sample report no longer redirects the update server";
  bytes.replace(at, redirect.size(), utf16("\t# 127.0.0.1     update.quorin.example"));
  std::ofstream(report, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace solvix::testing
