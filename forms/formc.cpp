// formc SOURCE OUTPUT: compiles one form source into a screen form file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "forms/formsrc.h"

// The output is opened only after the source has compiled, so a faulty source leaves an existing
// output file as it was. Wrong usage exits with 2, every other failure with 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: formc SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "formc: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  forms::FormSource src;
  std::string error;
  if (!forms::compile_form(text, argv[1], &src, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const auto bytes = src.form.write();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open or write stays in the stream state and shows here; removing the file keeps a
  // truncated form from being left behind.
  if (!out.flush()) {
    std::fprintf(stderr, "formc: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
