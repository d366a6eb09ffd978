// Writes the whole-process benchmark's inputs: skewed bytes, English prose and a
// "0"/"1" text with one "0" in ten, each of the given size.
//
// usage: make-inputs FOLDER MIB

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/SampleInputs.h"

namespace {

using mnemora::bench::Binary10;
using mnemora::bench::English;
using mnemora::bench::Skewed;

bool Save(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make-inputs FOLDER MIB\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  const std::size_t size = std::strtoul(argv[2], nullptr, 10) << 20;
  if (!Save(folder + "/skewed", Skewed(size)) || !Save(folder + "/english", English(size)) ||
      !Save(folder + "/binary10", Binary10(size))) {
    std::perror("make-inputs");
    return 1;
  }
  return 0;
}
