// Runs the fuzz harness over files and directories of scripts, without the
// fuzzing engine: the seed corpus and every input that once broke something
// stay checked by the ordinary (and the sanitizer) test build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file() && e.path().extension() != ".out") files.push_back(e.path());
    } else {
      files.push_back(p);
    }
  }
  long ran = 0, turned_away = 0;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", f.string().c_str());
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) != 0) ++turned_away;
    else ++ran;
  }
  std::printf("%ld inputs ran, %ld turned away as too long\n", ran, turned_away);
  return ran > 0 ? 0 : 1;  // an empty corpus checks nothing
}
