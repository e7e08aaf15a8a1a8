// Runs a fuzz target's seed corpus as an ordinary test: every file, and prefixes of it, go through the
// target's own checks (a failed check aborts, which fails the test).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  int files = 0;
  long runs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Every prefix of a small file; about 300 evenly spread prefixes of a large one.
    const std::size_t step = std::max<std::size_t>(1, bytes.size() / 300);
    for (std::size_t length = 0;; length = std::min(bytes.size(), length + step)) {
      // A copy of exactly `length` bytes, so a sanitizer sees any read past its end.
      const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      LLVMFuzzerTestOneInput(prefix.data(), prefix.size());
      ++runs;
      if (length == bytes.size()) break;
    }
    ++files;
  }
  std::printf("%d files, %ld inputs\n", files, runs);
  return files > 0 ? 0 : 1;
}
