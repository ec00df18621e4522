// The file through which deadline_shim hands a program's timer deadlines to
// the benchmark that started it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace deadline_log {

inline constexpr const char* kEnvironment = "FRAMES_DEADLINES";
inline constexpr std::size_t kSlots = 1 << 16;

struct Log {
  std::atomic<std::uint64_t> count;  // deadlines written so far
  std::int64_t ns[kSlots];           // CLOCK_MONOTONIC, slot count % kSlots
};

}  // namespace deadline_log
