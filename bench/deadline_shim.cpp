// Preloaded into a program under measurement (LD_PRELOAD), this library
// writes down every absolute deadline the program sets on a timerfd, so that
// a benchmark can tell how long after its deadline each tick's pixels
// reached the X server. It passes every call on unchanged.
//
// The deadlines go to a file named by FRAMES_DEADLINES, mapped into memory: a
// count, then the CLOCK_MONOTONIC nanoseconds of each deadline in the order
// set, wrapping after kSlots. No system call is added to the program's path.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "bench/deadline_log.h"

namespace {

using SetTime = int (*)(int, int, const itimerspec*, itimerspec*);

deadline_log::Log* OpenLog() {
  const char* path = std::getenv(deadline_log::kEnvironment);
  if (path == nullptr) return nullptr;
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* p = mmap(nullptr, sizeof(deadline_log::Log), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<deadline_log::Log*>(p);
}

}  // namespace

extern "C" int timerfd_settime(int fd, int flags, const itimerspec* value, itimerspec* old) {
  static const auto real = reinterpret_cast<SetTime>(dlsym(RTLD_NEXT, "timerfd_settime"));
  static deadline_log::Log* const log = OpenLog();
  if (log != nullptr && value != nullptr && (flags & TFD_TIMER_ABSTIME) != 0 &&
      (value->it_value.tv_sec != 0 || value->it_value.tv_nsec != 0)) {
    const std::uint64_t n = log->count.load(std::memory_order_relaxed);
    log->ns[n % deadline_log::kSlots] =
        static_cast<std::int64_t>(value->it_value.tv_sec) * 1'000'000'000 + value->it_value.tv_nsec;
    log->count.store(n + 1, std::memory_order_release);
  }
  return real(fd, flags, value, old);
}
