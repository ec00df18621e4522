// quorrel-script's standard output: a stream buffer over a file descriptor,
// written with write(2). A write that fails throws headless::IoError with the
// system's reason; an ostream over it rethrows that once its exceptions()
// include badbit, so the failure reaches the runner with its reason.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace script {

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

}  // namespace script
