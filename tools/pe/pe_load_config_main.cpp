// sx_pe_load_config <program.exe> [<section>]
// Points the program's load-config directory at its load configuration (the
// section .lcfg unless named), in place. Exit 0 when done, 1 with the reason
// on stderr otherwise.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/pe/pe_load_config.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: sx_pe_load_config <program.exe> [<section>]\n");
    return 1;
  }
  std::string image;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "sx_pe_load_config: cannot read %s\n", argv[1]);
      return 1;
    }
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string error;
  const std::string_view section = argc == 3 ? std::string_view(argv[2]) : solvix::pe::kLoadConfigSection;
  if (!solvix::pe::PointLoadConfigAtSection(&image, section, &error)) {
    std::fprintf(stderr, "sx_pe_load_config: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  if (!out) {
    std::fprintf(stderr, "sx_pe_load_config: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
