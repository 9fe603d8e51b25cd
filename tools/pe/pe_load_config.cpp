#include "tools/pe/pe_load_config.h"

#include <cstring>

namespace solvix::pe {

namespace {

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kLoadConfigEntry = 10;  // IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG
constexpr std::uint32_t kXpDirectorySize = 64;
// Where DependentLoadFlags lies in IMAGE_LOAD_CONFIG_DIRECTORY32 / 64.
constexpr std::uint32_t kFlagsOffset32 = 54;
constexpr std::uint32_t kFlagsOffset64 = 78;

std::uint32_t Get(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

void Put32(std::string* bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The places of a PE image's headers, checked against the file's size.
struct Layout {
  bool bPe32Plus = false;
  std::size_t nDirectory = 0;  // file offset of the load-config directory entry
  std::size_t nSections = 0;   // file offset of the section table
  std::uint32_t nSectionCount = 0;
};

bool ReadLayout(std::string_view image, Layout* layout, std::string* error) {
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') {
    *error = "not a PE image (no MZ header)";
    return false;
  }
  const std::size_t pe = Get(image, 0x3C, 4);
  if (pe > image.size() || image.size() - pe < 24 + 2 || std::memcmp(image.data() + pe, "PE\0\0", 4) != 0) {
    *error = "not a PE image (no PE signature)";
    return false;
  }
  layout->nSectionCount = Get(image, pe + 6, 2);
  const std::size_t optionalSize = Get(image, pe + 20, 2);
  const std::size_t optional = pe + 24;
  const std::uint32_t magic = Get(image, optional, 2);
  if (magic != kMagicPe32 && magic != kMagicPe32Plus) {
    *error = "unknown optional header";
    return false;
  }
  layout->bPe32Plus = magic == kMagicPe32Plus;
  const std::size_t counts = optional + (layout->bPe32Plus ? 108 : 92);
  const std::size_t directories = counts + 4;
  layout->nDirectory = directories + 8 * kLoadConfigEntry;
  layout->nSections = optional + optionalSize;
  if (directories > layout->nSections ||
      layout->nSections + 40 * static_cast<std::size_t>(layout->nSectionCount) > image.size()) {
    *error = "headers run past the file";
    return false;
  }
  if (Get(image, counts, 4) <= kLoadConfigEntry || layout->nDirectory + 8 > layout->nSections) {
    *error = "the image has no load-config directory entry";
    return false;
  }
  return true;
}

// The file offset of `rva`, when `length` bytes from it lie in one section's
// data in the file.
bool FileOffsetOf(std::string_view image, const Layout& layout, std::uint32_t rva, std::uint32_t length,
                  std::size_t* offset) {
  for (std::uint32_t i = 0; i < layout.nSectionCount; ++i) {
    const std::size_t header = layout.nSections + 40 * static_cast<std::size_t>(i);
    const std::uint32_t start = Get(image, header + 12, 4);
    const std::uint32_t rawSize = Get(image, header + 16, 4);
    const std::uint32_t raw = Get(image, header + 20, 4);
    if (rva < start || rva - start >= rawSize || rawSize - (rva - start) < length) continue;
    const std::size_t at = static_cast<std::size_t>(raw) + (rva - start);
    if (at > image.size() || image.size() - at < length) return false;
    *offset = at;
    return true;
  }
  return false;
}

}  // namespace

bool PointLoadConfigAtSection(std::string* image, std::string_view section, std::string* error) {
  Layout layout;
  if (!ReadLayout(*image, &layout, error)) return false;
  if (section.empty() || section.size() > 8) {
    *error = "a section name has one to eight characters";
    return false;
  }
  for (std::uint32_t i = 0; i < layout.nSectionCount; ++i) {
    const std::size_t header = layout.nSections + 40 * static_cast<std::size_t>(i);
    const std::string_view name(image->data() + header, 8);
    if (name.substr(0, section.size()) != section || (section.size() < 8 && name[section.size()] != '\0')) continue;
    const std::uint32_t rva = Get(*image, header + 12, 4);
    std::size_t at = 0;
    const std::uint32_t flagsEnd = (layout.bPe32Plus ? kFlagsOffset64 : kFlagsOffset32) + 2;
    if (!FileOffsetOf(*image, layout, rva, 4, &at) || !FileOffsetOf(*image, layout, rva, flagsEnd, &at)) {
      *error = "the section holds no load configuration";
      return false;
    }
    const std::uint32_t size = Get(*image, at, 4);
    if (size < flagsEnd || !FileOffsetOf(*image, layout, rva, size, &at)) {
      *error = "the load configuration's size does not cover DependentLoadFlags or runs past its section";
      return false;
    }
    Put32(image, layout.nDirectory, rva);
    Put32(image, layout.nDirectory + 4, layout.bPe32Plus ? size : kXpDirectorySize);
    return true;
  }
  *error = "no section " + std::string(section);
  return false;
}

bool ReadLoadConfig(std::string_view image, LoadConfigFacts* facts, std::string* error) {
  *facts = LoadConfigFacts();
  Layout layout;
  if (!ReadLayout(image, &layout, error)) return false;
  facts->bPe32Plus = layout.bPe32Plus;
  facts->nRva = Get(image, layout.nDirectory, 4);
  facts->nDirectorySize = Get(image, layout.nDirectory + 4, 4);
  if (facts->nRva == 0) return true;
  std::size_t at = 0;
  if (!FileOffsetOf(image, layout, facts->nRva, 4, &at)) {
    *error = "the load-config directory points outside the sections";
    return false;
  }
  facts->nStructSize = Get(image, at, 4);
  const std::uint32_t flags = layout.bPe32Plus ? kFlagsOffset64 : kFlagsOffset32;
  if (facts->nStructSize >= flags + 2 && FileOffsetOf(image, layout, facts->nRva, flags + 2, &at)) {
    facts->nDependentLoadFlags = static_cast<std::uint16_t>(Get(image, at + flags, 2));
  }
  return true;
}

}  // namespace solvix::pe
