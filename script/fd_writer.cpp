#include "script/fd_writer.h"

#include <unistd.h>

#include <cerrno>

#include "script/script_reader.h"

namespace script {

FdWriter::FdWriter(int fd, std::string name) : fd_(fd), name_(std::move(name)), buf_(16 * 1024) {
  setp(buf_.data(), buf_.data() + buf_.size());
}

void FdWriter::WriteAll() {
  const char* p = pbase();
  while (p < pptr()) {
    const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      setp(buf_.data(), buf_.data() + buf_.size());  // what failed is dropped
      throw headless::IoError("cannot write " + name_, err);
    }
    p += n;
  }
  setp(buf_.data(), buf_.data() + buf_.size());
}

FdWriter::int_type FdWriter::overflow(int_type c) {
  WriteAll();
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

}  // namespace script
