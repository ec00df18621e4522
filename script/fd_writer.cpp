#include "script/fd_writer.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <ios>

#include "script/script_reader.h"

namespace script {

#ifdef _WIN32
int OpenScript(const char* path) { return ::open(path, O_RDONLY | O_BINARY | O_NOINHERIT); }
void UseBinaryStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) _setmode(fd, O_BINARY);
}
#else
int OpenScript(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }
void UseBinaryStandardStreams() {}
#endif

namespace {

// The C library of Windows reports a write to a pipe that nobody reads any
// more as EINVAL, keeping the system's own reason in _doserrno: ERROR_NO_DATA
// ("the pipe is being closed"), ERROR_BROKEN_PIPE, or under Wine
// ERROR_PIPE_NOT_CONNECTED. Named as the broken pipe it is, as on every other
// system.
int WriteError(int err) {
#ifdef _WIN32
  constexpr unsigned long kErrorBrokenPipe = 109, kErrorNoData = 232, kErrorPipeNotConnected = 233;
  const unsigned long reason = _doserrno;
  if (err == EINVAL && (reason == kErrorBrokenPipe || reason == kErrorNoData || reason == kErrorPipeNotConnected))
    return EPIPE;
#endif
  return err;
}

}  // namespace

FdWriter::FdWriter(int fd, std::string name) : fd_(fd), name_(std::move(name)), buf_(16 * 1024) {
  setp(buf_.data(), buf_.data() + buf_.size());
}

void FdWriter::WriteAll() {
  const char* p = pbase();
  while (p < pptr()) {
    const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = WriteError(errno);
      setp(buf_.data(), buf_.data() + buf_.size());  // what failed is dropped
      throw headless::IoError("cannot write " + name_, err);
    }
    p += n;
  }
  setp(buf_.data(), buf_.data() + buf_.size());
}

FdWriter::int_type FdWriter::overflow(int_type c) {
  WriteAll();
  // With eof there is no character to store, only the buffer to empty.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdWriter::sync() {
  WriteAll();
  return 0;
}

namespace {

int BinaryStandardStreams() {
  UseBinaryStandardStreams();
  std::ios::sync_with_stdio(false);
  return STDOUT_FILENO;
}

}  // namespace

StandardOutput::StandardOutput() : writer_(BinaryStandardStreams(), "standard output"), out_(&writer_) {
  out_.exceptions(std::ios::badbit);
}

}  // namespace script
