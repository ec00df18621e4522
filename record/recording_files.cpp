#include "record/recording_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

}  // namespace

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

bool RecordingFiles::Fail(const File& f, int err) { return Fail(f, std::strerror(err)); }

bool RecordingFiles::Fail(const File& f, const std::string& reason) {
  if (failed_) return false;
  failed_ = true;
  std::string failure = "cannot write " + f.path + ": " + reason;
  if (in_place_) {
    for (File* g : {&script_, &expected_})
      if (g->fd >= 0 && ::ftruncate(g->fd, g->whole) != 0)
        failure += "; " + g->path + " cannot be cut back to its last whole line: " + std::strerror(errno);
  } else {
    if (!MoveBack()) {
      failure += "; the earlier recording is kept as";
      for (const File* g : {&script_, &expected_})
        if (g->earlier_moved) failure += " " + g->earlier;
    }
    RemoveTemporaries();
  }
  if (on_failure_) on_failure_(failure);
  return false;
}

// Undoes what PutInPlace did, the last step first: an earlier file goes back
// to its name (over the new one, when that was put there already), a new file
// with no earlier one is removed. False if an earlier file could not go back.
bool RecordingFiles::MoveBack() {
  bool back = true;
  for (File* f : {&script_, &expected_}) {
    if (f->earlier_moved) {
      if (::rename(f->earlier.c_str(), f->path.c_str()) != 0) {
        back = false;
        continue;
      }
    } else {
      if (f->put) ::unlink(f->path.c_str());
      if (!f->earlier.empty()) ::unlink(f->earlier.c_str());  // held for an earlier file that was not there
    }
    f->earlier.clear();
    f->earlier_moved = f->put = false;
  }
  return back;
}

void RecordingFiles::RemoveTemporaries() {
  for (File* f : {&script_, &expected_})
    if (!f->temp.empty()) {
      ::unlink(f->temp.c_str());
      f->temp.clear();
    }
}

// Only stat(2), so that a FIFO is not opened (which would wait for a writer)
// and a device is not touched. A name that leads nowhere yet is fine; a
// directory missing on the way is reported when the files are made.
bool RecordingFiles::Check() {
  for (const File* f : {&script_, &expected_}) {
    struct stat st {};
    if (::stat(f->path.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return Fail(*f, errno);
    }
    if (!S_ISREG(st.st_mode)) return Fail(*f, std::string(KindOfFile(st.st_mode)) + ", not a regular file");
  }
  return true;
}

// NAME.TAG-PID, or NAME.TAG-PID-N when that is taken, beside NAME; NAME is
// cut short from its end (at a UTF-8 character's start) where the whole would
// be longer than the folder allows, so that the temporary names fit wherever
// OUT and OUT.expected do.
int RecordingFiles::MakeTemporary(const File& f, const char* tag, std::string& name) const {
  const std::size_t slash = f.path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : f.path.substr(0, slash + 1);
  const std::string base = f.path.substr(folder.size());
  const long name_max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  for (int n = 0;; ++n) {
    const std::string suffix =
        std::string(".") + tag + "-" + std::to_string(::getpid()) + (n > 0 ? "-" + std::to_string(n) : "");
    std::size_t keep = base.size();
    if (name_max > 0 && keep + suffix.size() > static_cast<std::size_t>(name_max)) {
      const std::size_t limit = static_cast<std::size_t>(name_max);
      keep = suffix.size() < limit ? limit - suffix.size() : 0;
      while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    }
    name = folder + base.substr(0, keep) + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      const int err = errno;
      name.clear();
      errno = err;
      return -1;
    }
  }
}

bool RecordingFiles::Create() {
  if (!Check()) return false;
  for (File* f : {&script_, &expected_}) {
    f->fd = MakeTemporary(*f, "new", f->temp);
    if (f->fd < 0) return Fail(*f, errno);
  }
  return true;
}

bool RecordingFiles::PutInPlace() {
  if (!Check()) return false;
  // The earlier files move aside, each onto a name made for it (a rename never
  // replaces a file of someone else's); a name with no file behind it is fine.
  for (File* f : {&expected_, &script_}) {
    const int fd = MakeTemporary(*f, "old", f->earlier);
    if (fd < 0) return Fail(*f, errno);
    ::close(fd);
    if (::rename(f->path.c_str(), f->earlier.c_str()) == 0) {
      f->earlier_moved = true;
    } else if (errno == ENOENT) {
      ::unlink(f->earlier.c_str());
      f->earlier.clear();
    } else {
      return Fail(*f, errno);
    }
  }
  for (File* f : {&expected_, &script_}) {
    if (::rename(f->temp.c_str(), f->path.c_str()) != 0) return Fail(*f, errno);
    f->temp.clear();
    f->put = true;
  }
  in_place_ = true;
  for (File* f : {&expected_, &script_}) {
    if (f->earlier_moved) ::unlink(f->earlier.c_str());
    f->earlier.clear();
    f->earlier_moved = false;
  }
  return true;
}

bool RecordingFiles::Write(File& f, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(f.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(f, errno);
    // A write may take just part of the bytes; the rest goes round again.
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
    // Cleared before closing, so that neither Fail nor the destructor uses a number the system may
    // have given out again.
    f->fd = -1;
    if (::close(fd) != 0 && errno != EINTR) return Fail(*f, errno);
  }
  return !failed_;
}
