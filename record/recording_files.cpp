#include "record/recording_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

RecordingFiles::RecordingFiles(std::string out_path, FailureHandler on_failure)
    : on_failure_(std::move(on_failure)) {
  script_.path = std::move(out_path);
  expected_.path = script_.path + ".expected";
}

RecordingFiles::~RecordingFiles() {
  for (File* f : {&script_, &expected_})
    if (f->fd >= 0) ::close(f->fd);
  if (!in_place_) RemoveTemporaries();
}

bool RecordingFiles::Fail(const File& f, int err) {
  if (failed_) return false;
  failed_ = true;
  std::string failure = "cannot write " + f.path + ": " + std::strerror(err);
  if (in_place_) {
    for (File* g : {&script_, &expected_})
      if (g->fd >= 0 && ::ftruncate(g->fd, g->whole) != 0)
        failure += "; " + g->path + " cannot be cut back to its last whole line: " + std::strerror(errno);
  } else {
    RemoveTemporaries();
  }
  if (on_failure_) on_failure_(failure);
  return false;
}

void RecordingFiles::RemoveTemporaries() {
  for (File* f : {&script_, &expected_})
    if (!f->temp.empty()) {
      ::unlink(f->temp.c_str());
      f->temp.clear();
    }
}

bool RecordingFiles::Create() {
  for (File* f : {&script_, &expected_}) {
    // A name of this process's own beside the final one, on the same file system.
    for (int n = 0; f->fd < 0; ++n) {
      f->temp = f->path + ".new-" + std::to_string(::getpid()) + (n > 0 ? "-" + std::to_string(n) : "");
      f->fd = ::open(f->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (f->fd < 0 && errno != EEXIST) {
        const int err = errno;
        f->temp.clear();
        return Fail(*f, err);
      }
    }
  }
  return true;
}

bool RecordingFiles::PutInPlace() {
  for (File* f : {&expected_, &script_}) {
    if (::rename(f->temp.c_str(), f->path.c_str()) != 0) return Fail(*f, errno);
    f->temp.clear();
  }
  in_place_ = true;
  return true;
}

bool RecordingFiles::Write(File& f, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(f.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(f, errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RecordingFiles::Append(std::string_view script, std::string_view expected) {
  if (failed_) return false;
  if (!Write(script_, script) || !Write(expected_, expected)) return false;
  script_.whole += static_cast<off_t>(script.size());
  expected_.whole += static_cast<off_t>(expected.size());
  return true;
}

bool RecordingFiles::Close() {
  for (File* f : {&script_, &expected_}) {
    if (f->fd < 0) continue;
    const int fd = f->fd;
    f->fd = -1;
    if (::close(fd) != 0 && errno != EINTR) return Fail(*f, errno);
  }
  return !failed_;
}
