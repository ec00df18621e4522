// quorrel-script [FILE]: replay a scenario script on the real game code.
// Reads standard input when FILE is absent or "-".
#include <cstdio>
#include <cstring>
#include <iostream>

#include "script/script_runner.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc > 2) {
    std::cerr << "usage: quorrel-script [FILE]\n";
    return script::kExitBadScript;
  }
  std::FILE* f = stdin;
  if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
    f = std::fopen(argv[1], "rb");
    if (f == nullptr) {
      std::cerr << "quorrel-script: cannot open " << argv[1] << ": " << std::strerror(errno) << '\n';
      return script::kExitBadScript;
    }
  }
  headless::FileSource in(f);
  script::Runner runner(in, std::cout);
  const int status = runner.Run(std::cerr);
  if (f != stdin) std::fclose(f);
  return status;
}
