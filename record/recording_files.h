// The two files of a recording, OUT and OUT.expected, written one step at a
// time. They are made under temporary names beside OUT and renamed into place
// once the recording can start, so that a start that fails leaves an earlier
// recording as it was. Every write is checked as it happens; the first that
// fails cuts both files back to the end of the last step written whole, so
// that what they hold still replays, and nothing more is written.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "record/recorder.h"

class RecordingFiles : public RecordingSink {
 public:
  // Called once, at the first failure, with a line that names the file and
  // gives the system's reason ("cannot write rec.txt: No space left on
  // device"); when the files were not in place yet they are gone by then.
  using FailureHandler = std::function<void(const std::string& failure)>;

  RecordingFiles(std::string out_path, FailureHandler on_failure);
  ~RecordingFiles() override;  // closes the files; removes them if never put in place
  RecordingFiles(const RecordingFiles&) = delete;
  RecordingFiles& operator=(const RecordingFiles&) = delete;

  // Makes both files, empty, under their temporary names.
  bool Create();
  // Renames both into place, over an earlier recording.
  bool PutInPlace();
  bool InPlace() const { return in_place_; }
  bool Append(std::string_view script, std::string_view expected) override;
  // Closes both, which may report a write that failed late.
  bool Close();

  const std::string& ScriptPath() const { return script_.path; }

 private:
  struct File {
    std::string path, temp;
    int fd = -1;
    off_t whole = 0;  // the size at the end of the last step written whole
  };
  bool Write(File& f, std::string_view bytes);
  bool Fail(const File& f, int err);
  void RemoveTemporaries();

  File script_, expected_;
  FailureHandler on_failure_;
  bool failed_ = false;
  bool in_place_ = false;
};
