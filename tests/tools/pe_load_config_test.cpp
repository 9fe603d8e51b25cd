// The build's load-config step over small images made here: the directory
// comes to name the structure of the section, for 32- and 64-bit images;
// files it cannot handle are refused with a reason and left alone.
#include <gtest/gtest.h>

#include <string>

#include "tools/pe/pe_load_config.h"

namespace solvix::pe {
namespace {

void Put(std::string* bytes, std::size_t at, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A load configuration as the programs carry it: Size, then zeros, with
// DependentLoadFlags at its place for the image's width.
std::string LoadConfig(bool pe32Plus, std::uint32_t size, std::uint16_t flags) {
  std::string config(pe32Plus ? 112 : 72, '\0');
  Put(&config, 0, size, 4);
  Put(&config, pe32Plus ? 78 : 54, flags, 2);
  return config;
}

// Headers, a .text section and the named one holding `data` (at RVA 0x2000),
// with `directories` data-directory entries.
std::string Image(bool pe32Plus, const char* name, const std::string& data, std::uint32_t directories = 16) {
  std::string image(0x600 + 0x200, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put(&image, 0x3C, 0x40, 4);
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  const std::size_t coff = 0x44;
  Put(&image, coff + 2, 2, 2);  // two sections
  const std::size_t optionalSize = (pe32Plus ? 112 : 96) + 8 * directories;
  Put(&image, coff + 16, static_cast<std::uint32_t>(optionalSize), 2);
  const std::size_t optional = coff + 20;
  Put(&image, optional, pe32Plus ? 0x20B : 0x10B, 2);
  Put(&image, optional + (pe32Plus ? 108 : 92), directories, 4);
  const std::size_t sections = optional + optionalSize;
  const auto section = [&](std::size_t index, const char* sectionName, std::uint32_t rva, std::uint32_t raw) {
    const std::size_t header = sections + 40 * index;
    const std::string text(sectionName);
    image.replace(header, text.size(), text);
    Put(&image, header + 8, 0x200, 4);   // VirtualSize
    Put(&image, header + 12, rva, 4);    // VirtualAddress
    Put(&image, header + 16, 0x200, 4);  // SizeOfRawData
    Put(&image, header + 20, raw, 4);    // PointerToRawData
  };
  section(0, ".text", 0x1000, 0x400);
  section(1, name, 0x2000, 0x600);
  image.replace(0x600, data.size(), data);
  return image;
}

TEST(PeLoadConfig, TheDirectoryComesToNameTheSectionsStructure) {
  const struct {
    bool pe32Plus;
    std::uint32_t size;
    std::uint32_t directorySize;
  } cases[] = {
      {true, 112, 112},
      {false, 72, 64},  // Windows XP's loader takes a 32-bit directory of 64 bytes only
  };
  for (const auto& c : cases) {
    std::string image = Image(c.pe32Plus, ".lcfg", LoadConfig(c.pe32Plus, c.size, kLoadLibrarySearchSystem32));
    LoadConfigFacts facts;
    std::string error;
    ASSERT_TRUE(ReadLoadConfig(image, &facts, &error)) << error;
    EXPECT_EQ(facts.nRva, 0u);  // none before
    ASSERT_TRUE(PointLoadConfigAtSection(&image, kLoadConfigSection, &error)) << error;
    ASSERT_TRUE(ReadLoadConfig(image, &facts, &error)) << error;
    EXPECT_EQ(facts.bPe32Plus, c.pe32Plus);
    EXPECT_EQ(facts.nRva, 0x2000u);
    EXPECT_EQ(facts.nDirectorySize, c.directorySize);
    EXPECT_EQ(facts.nStructSize, c.size);
    EXPECT_EQ(facts.nDependentLoadFlags, kLoadLibrarySearchSystem32);
  }
}

TEST(PeLoadConfig, WhatItCannotHandleIsRefusedAndLeftAlone) {
  const std::string good = LoadConfig(true, 112, kLoadLibrarySearchSystem32);
  std::string notPe = Image(true, ".lcfg", good);
  notPe[0] = 'X';
  std::string badMagic = Image(true, ".lcfg", good);
  Put(&badMagic, 0x44 + 20, 0x107, 2);
  std::string truncated = Image(true, ".lcfg", good);
  truncated.resize(0x100);
  const struct {
    std::string image;
    const char* section;
    const char* reason;
  } cases[] = {
      {notPe, ".lcfg", "no MZ header"},
      {badMagic, ".lcfg", "unknown optional header"},
      {truncated, ".lcfg", "headers run past the file"},
      {Image(true, ".lcfg", good, 10), ".lcfg", "no load-config directory entry"},
      {Image(true, ".other", good), ".lcfg", "no section .lcfg"},
      {Image(true, ".lcfgx", good), ".lcfg", "no section .lcfg"},  // a longer name is another section
      {Image(true, ".lcfg", LoadConfig(true, 64, 0)), ".lcfg", "does not cover DependentLoadFlags"},
      {Image(true, ".lcfg", LoadConfig(true, 0x300, 0)), ".lcfg", "runs past its section"},
      {Image(false, ".lcfg", LoadConfig(false, 54, 0)), ".lcfg", "does not cover DependentLoadFlags"},
      {Image(true, ".lcfg", good), ".a_very_long", "one to eight characters"},
  };
  for (const auto& c : cases) {
    std::string image = c.image;
    std::string error;
    EXPECT_FALSE(PointLoadConfigAtSection(&image, c.section, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << ": " << error;
    EXPECT_EQ(image, c.image) << c.reason;
  }
}

TEST(PeLoadConfig, ADirectoryPointingOutsideTheSectionsIsNoLoadConfiguration) {
  std::string image = Image(true, ".lcfg", LoadConfig(true, 112, kLoadLibrarySearchSystem32));
  std::string error;
  ASSERT_TRUE(PointLoadConfigAtSection(&image, ".lcfg", &error)) << error;
  // The entry's address moved past every section.
  const std::size_t entry = 0x44 + 20 + 112 + 8 * 10;
  Put(&image, entry, 0x9000, 4);
  LoadConfigFacts facts;
  EXPECT_FALSE(ReadLoadConfig(image, &facts, &error));
  EXPECT_NE(error.find("outside the sections"), std::string::npos) << error;
}

}  // namespace
}  // namespace solvix::pe
