// The two files of a recording, OUT and OUT.expected, written one step at a
// time. They are made under temporary names beside OUT and put in place once
// the recording can start, so that a start that fails leaves an earlier
// recording as it was. Only regular files are written: a name that leads to
// a FIFO, a device, a directory or a socket is refused before anything is
// made. Every write is checked as it happens; the first that fails cuts both
// files back to the end of the last step written whole, so that what they
// hold still replays, and nothing more is written.
//
// Putting the pair in place is four renames, never a copy: the earlier
// OUT.expected and OUT each move to a temporary name of their own (OUT.old-PID
// and OUT.expected.old-PID), then the new OUT.expected and OUT move to their
// names, and only then are the earlier ones removed. A step that fails moves
// everything back, so the earlier pair is at its names again, byte for byte.
// A process killed between two steps leaves every file whole under one of
// those names: the earlier pair under its own names or its .old ones, the new
// one under its own names or its .new ones.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "record/recorder.h"

class RecordingFiles : public RecordingSink {
 public:
  // Called once, at the first failure, with a line that names the file and
  // gives the reason ("cannot write rec.txt: No space left on device"); when
  // the files were not in place yet the temporary ones are gone by then.
  using FailureHandler = std::function<void(const std::string& failure)>;

  RecordingFiles(std::string out_path, FailureHandler on_failure);
  ~RecordingFiles() override;  // closes the files; removes them if never put in place
  RecordingFiles(const RecordingFiles&) = delete;
  RecordingFiles& operator=(const RecordingFiles&) = delete;

  // Whether both names may be written: each is absent or a regular file.
  // Writes nothing. Create and PutInPlace ask it again.
  bool Check();
  // Makes both files, empty, under their temporary names.
  bool Create();
  // Puts both in place, over an earlier recording (see above).
  bool PutInPlace();
  bool InPlace() const { return in_place_; }
  bool Append(std::string_view script, std::string_view expected) override;
  // Closes both, which may report a write that failed late.
  bool Close();

  const std::string& ScriptPath() const { return script_.path; }

 private:
  struct File {
    std::string path;
    std::string temp;     // the new file while it is not in place
    std::string earlier;  // the earlier file's temporary name while the new one goes in place
    bool earlier_moved = false, put = false;
    int fd = -1;
    off_t whole = 0;  // the size at the end of the last step written whole
  };
  bool Fail(const File& f, int err);
  bool Fail(const File& f, const std::string& reason);
  bool Write(File& f, std::string_view bytes);
  // A new empty file beside f's, named after it with `tag` ("new", "old")
  // and this process; its descriptor, or -1 with errno set.
  int MakeTemporary(const File& f, const char* tag, std::string& name) const;
  bool MoveBack();
  void RemoveTemporaries();

  File script_, expected_;
  FailureHandler on_failure_;
  bool failed_ = false;
  bool in_place_ = false;
};
