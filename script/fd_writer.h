// quorrel-script's standard output: a stream buffer over a file descriptor,
// written with write(2). A write that fails throws headless::IoError with the
// system's reason; an ostream over it rethrows that once its exceptions()
// include badbit, so the failure reaches the runner with its reason. Beside
// it, how the programs that run scripts open them and their standard streams.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace script {

// Scripts, dumps and messages are bytes: no translation of line ends on
// systems that would make one, and no descriptor left to a child process.
// OpenScript is open(2) of `path` for reading so; -1 and errno on failure.
int OpenScript(const char* path);
void UseBinaryStandardStreams();

class FdWriter : public std::streambuf {
 public:
  // `name` names the descriptor in messages ("standard output").
  FdWriter(int fd, std::string name);
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;
  // Writes nothing: whoever printed flushes, so that a failure is reported.
  ~FdWriter() override = default;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  void WriteAll();

  int fd_;
  std::string name_;
  std::vector<char> buf_;
};

// The standard output of such a program, once the standard streams are in
// binary and C++'s are no longer kept in step with C's: a write that fails
// throws the writer's IoError out of the stream.
class StandardOutput {
 public:
  StandardOutput();
  std::ostream& Stream() { return out_; }

 private:
  FdWriter writer_;
  std::ostream out_;
};

}  // namespace script
