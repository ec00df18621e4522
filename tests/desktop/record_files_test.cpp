// quorrel-record's two files: a write that fails cuts both back to the end
// of the same step and stops the recorder there, with the file's name and the
// system's reason, and what is left replays; a start that fails leaves an
// earlier recording as it was; a name that is not a regular file is refused. The files on their own, under a file-size
// limit; then the real program on the real window, stopped by one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "record/recording_files.h"
#include "testkit/window_geometry.h"
#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A directory of the test's own, empty.
std::string FreshDir(const std::string& name) {
  const std::string dir = ::testing::TempDir() + "/record-files-" + std::to_string(getpid()) + "-" + name;
  std::filesystem::remove_all(dir);
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Files of this process may not grow beyond `bytes` while it lives: a write
// past it fails with EFBIG, as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// The files with every failure they report kept.
struct Files {
  explicit Files(const std::string& out)
      : files(out, [this](const std::string& failure) { failures.push_back(failure); }) {}
  std::vector<std::string> failures;
  RecordingFiles files;
};

TEST(RecordingFiles, AFailedWriteCutsBothFilesBackToTheEndOfTheSameStep) {
  struct Case {
    const char* what;
    std::string script_step, expected_step;
    const char* failing;  // the suffix of the file that fills up
  } cases[] = {
      {"the expected file fills up", "dump\ntick\n", std::string(300, 'x') + "\n", ".expected"},
      {"the script fills up", std::string(300, 's') + "\n", "dump line\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = FreshDir("cut"), out = dir + "/rec.txt";
    Files f(out);
    ASSERT_TRUE(f.files.Create());
    ASSERT_TRUE(f.files.PutInPlace());
    int whole = 0;
    {
      // 1000 bytes: three steps of 301 whole, the fourth written in part.
      FileSizeLimit limit(1000);
      while (whole < 10 && f.files.Append(c.script_step, c.expected_step)) ++whole;
      EXPECT_FALSE(f.files.Append("tick\n", "{}\n"));  // nothing more once one failed
    }
    EXPECT_EQ(whole, 3);
    EXPECT_EQ(f.failures, std::vector<std::string>{"cannot write " + out + c.failing + ": File too large"});
    EXPECT_EQ(ReadFile(out), Times(whole, c.script_step));
    EXPECT_EQ(ReadFile(out + ".expected"), Times(whole, c.expected_step));
    EXPECT_FALSE(f.files.Close());
    EXPECT_EQ(Names(dir), (std::set<std::string>{"rec.txt", "rec.txt.expected"}));
  }
}

// Also with the longest OUT that leaves room for OUT.expected: the temporary
// names are cut to the folder's name limit.
TEST(RecordingFiles, PutInPlaceTheyReplaceAnEarlierRecording) {
  const long name_max = pathconf(FreshDir("replace").c_str(), _PC_NAME_MAX);
  ASSERT_GT(name_max, 9);
  for (const std::string& name : {std::string("rec.txt"), std::string(static_cast<std::size_t>(name_max) - 9, 'r')}) {
    SCOPED_TRACE(name.size());
    const std::string dir = FreshDir("replace"), out = dir + "/" + name;
    WriteFile(out, "earlier script\n");
    WriteFile(out + ".expected", "earlier output\n");
    Files f(out);
    ASSERT_TRUE(f.files.Create());
    ASSERT_TRUE(f.files.Append("# heading\n", ""));
    EXPECT_EQ(ReadFile(out), "earlier script\n");  // not yet
    ASSERT_TRUE(f.files.PutInPlace());
    ASSERT_TRUE(f.files.Append("dump\n", "{}\n"));
    EXPECT_TRUE(f.files.Close());
    EXPECT_EQ(f.failures, std::vector<std::string>{});
    EXPECT_EQ(ReadFile(out), "# heading\ndump\n");
    EXPECT_EQ(ReadFile(out + ".expected"), "{}\n");
    EXPECT_EQ(Names(dir), (std::set<std::string>{name, name + ".expected"}));
  }
}

// What a name of the recording holds before the recorder starts.
enum class Earlier { Absent, File, Directory, Fifo };

void MakeEarlier(const std::string& path, Earlier what, const std::string& text) {
  if (what == Earlier::File) WriteFile(path, text);
  if (what == Earlier::Directory) mkdir(path.c_str(), 0755);
  if (what == Earlier::Fifo) mkfifo(path.c_str(), 0644);
}

// The earlier file is still there as it was: the same bytes, or still a
// directory or a FIFO.
void ExpectEarlier(const std::string& path, Earlier what, const std::string& text) {
  SCOPED_TRACE(path);
  struct stat st {};
  const bool there = stat(path.c_str(), &st) == 0;
  EXPECT_EQ(there, what != Earlier::Absent);
  if (what == Earlier::File) {
    EXPECT_EQ(ReadFile(path), text);
  } else if (what == Earlier::Directory) {
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  } else if (what == Earlier::Fifo) {
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

TEST(RecordingFiles, AStartThatFailsLeavesAnEarlierRecordingAsItWas) {
  const std::string earlier_script = "# an earlier session\ntick\n", earlier_output = "{\"Lives\":3}\n";
  enum class Stop { Create, Heading, PutInPlace, BeforePutInPlace };
  struct Case {
    const char* what;
    Stop stop;
    Earlier script, expected;  // what rec.txt and rec.txt.expected are before
    std::string out_in;        // the directory OUT names, relative to the fresh one
    std::string failure;       // after "cannot write " and OUT: the rest of the message
  } cases[] = {
      {"no such directory", Stop::Create, Earlier::File, Earlier::File, "/none", ": No such file or directory"},
      {"the heading cannot be written", Stop::Heading, Earlier::File, Earlier::File, "", ": File too large"},
      {"OUT.expected is a directory", Stop::Create, Earlier::File, Earlier::Directory, "",
       ".expected: a directory, not a regular file"},
      {"OUT is a directory", Stop::Create, Earlier::Directory, Earlier::File, "",
       ": a directory, not a regular file"},
      {"OUT is a FIFO", Stop::Create, Earlier::Fifo, Earlier::File, "", ": a FIFO, not a regular file"},
      {"OUT.expected is a FIFO", Stop::Create, Earlier::File, Earlier::Fifo, "",
       ".expected: a FIFO, not a regular file"},
      // The new OUT.expected is in place when the new OUT cannot follow it.
      {"the new script is gone when it is put in place", Stop::PutInPlace, Earlier::File, Earlier::File, "",
       ": No such file or directory"},
      {"the same with no earlier recording", Stop::PutInPlace, Earlier::Absent, Earlier::Absent, "",
       ": No such file or directory"},
      {"the game cannot start", Stop::BeforePutInPlace, Earlier::File, Earlier::File, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = FreshDir("keep"), out = dir + c.out_in + "/rec.txt";
    MakeEarlier(dir + "/rec.txt", c.script, earlier_script);
    MakeEarlier(dir + "/rec.txt.expected", c.expected, earlier_output);
    const std::set<std::string> before = Names(dir);
    {
      Files f(out);
      const bool created = f.files.Create();
      EXPECT_EQ(created, c.stop != Stop::Create);
      if (created && c.stop == Stop::Heading) {
        FileSizeLimit limit(4);
        EXPECT_FALSE(f.files.Append("# a heading longer than the limit\n", ""));
      } else if (created) {
        EXPECT_TRUE(f.files.Append("# a heading\n", ""));
      }
      if (created && c.stop == Stop::PutInPlace) {
        for (const std::string& name : Names(dir))
          if (name.starts_with("rec.txt.new-")) unlink((dir + "/" + name).c_str());
        EXPECT_FALSE(f.files.PutInPlace());
      }
      const std::vector<std::string> failures =
          c.failure.empty() ? std::vector<std::string>{} : std::vector<std::string>{"cannot write " + out + c.failure};
      EXPECT_EQ(f.failures, failures);
    }
    EXPECT_EQ(Names(dir), before);  // no temporary left behind
    ExpectEarlier(dir + "/rec.txt", c.script, earlier_script);
    ExpectEarlier(dir + "/rec.txt.expected", c.expected, earlier_output);
  }
}

// A device is refused as it is found, before a temporary name beside it is
// tried: nothing is made in /dev, even by root, and /dev/null stays a device.
TEST(RecordingFiles, ADeviceIsRefusedAndLeftAsItIs) {
  auto nulls = [] {
    std::set<std::string> names;
    for (const std::string& name : Names("/dev"))
      if (name.starts_with("null")) names.insert(name);
    return names;
  };
  const std::set<std::string> before = nulls();
  Files f("/dev/null");
  ASSERT_FALSE(f.files.Create());
  EXPECT_EQ(f.failures, std::vector<std::string>{"cannot write /dev/null: a character device, not a regular file"});
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(nulls(), before);
}

// --- the real program --------------------------------------------------------

// Runs quorrel-script on `script`; its standard output, and its status in `status`.
std::string Replay(const std::string& script, int& status) {
  FILE* p = popen(("'" QUORREL_SCRIPT "' '" + script + "' 2>&1").c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int st = pclose(p);
  status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

TEST(Record, AFileThatCannotGrowStopsThePlayAtOnceAndWhatWasWrittenReplays) {
  XSession x;
  const std::string dir = FreshDir("limit"), out = dir + "/rec.txt";
  // Enough for the start and a few dozen ticks, far less than a game.
  Child recorder({"prlimit", "--fsize=20000", QUORREL_RECORD, out}, WithQuietLeakReport(x.ClientEnvironment()));
  Window menu = 0;
  const geometry::Size menu_size = geometry::Menu();
  ASSERT_TRUE(x.WaitFor([&] {
    for (const auto& [id, client] : x.Clients())
      if (client.mapped && client.width == menu_size.width && client.height == menu_size.height) menu = id;
    return menu != 0 || !recorder.Running();
  }, 20s) && menu != 0) << recorder.Stderr();
  int left = 0, top = 0;
  x.RootPosition(menu, left, top);
  const geometry::Point go = geometry::Middle("frmMenu", "cmdGo");
  x.FakeClick(left + go.x, top + go.y, 1);

  // Ticks come by themselves once the game is on: the limit is met soon.
  const int status = recorder.Wait(60s);
  ASSERT_NE(status, -1) << "still playing after the files stopped growing";
  EXPECT_EQ(status, 4);
  EXPECT_EQ(LastLine(recorder.Stderr()),
            "quorrel-record: cannot write " + out + ".expected: File too large; " + out + " holds the session up to there");

  const std::string script = ReadFile(out), expected = ReadFile(out + ".expected");
  EXPECT_LE(expected.size(), 20000u);
  EXPECT_GT(expected.size(), 20000u - 1000);  // one dump line short of the limit, at most
  ASSERT_TRUE(script.ends_with("tick\n")) << LastLine(script);
  int replay_status = -1;
  EXPECT_EQ(Replay(out, replay_status), expected);
  EXPECT_EQ(replay_status, 0);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"rec.txt", "rec.txt.expected"}));
}

// Refused before the program starts: no display is given, so a name let
// through would end the run with status 1 rather than reach the files.
TEST(Record, ANameThatIsNotARegularFileIsRefusedAndLeftAsItIs) {
  const std::string earlier_output = "ended\n";
  struct Case {
    const char* what;
    Earlier script, expected;
    const char* kind;
  } cases[] = {
      {"OUT is a FIFO", Earlier::Fifo, Earlier::Absent, "a FIFO"},
      {"OUT is a directory, an earlier OUT.expected beside it", Earlier::Directory, Earlier::File, "a directory"},
      {"OUT.expected is a FIFO", Earlier::Absent, Earlier::Fifo, "a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = FreshDir("refused"), out = dir + "/rec.txt";
    MakeEarlier(out, c.script, "");
    MakeEarlier(out + ".expected", c.expected, earlier_output);
    const std::set<std::string> before = Names(dir);
    Child recorder({QUORREL_RECORD, out}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(recorder.Wait(30s), 4);
    const std::string which = c.script != Earlier::Absent ? out : out + ".expected";
    EXPECT_EQ(recorder.Stderr(), "quorrel-record: cannot write " + which + ": " + c.kind + ", not a regular file\n");
    EXPECT_EQ(Names(dir), before);
    ExpectEarlier(out, c.script, "");
    ExpectEarlier(out + ".expected", c.expected, earlier_output);
  }
}

TEST(Record, ADeviceIsRefusedAndLeftAsItIs) {
  Child recorder({QUORREL_RECORD, "/dev/null"}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"});
  EXPECT_EQ(recorder.Wait(30s), 4);
  EXPECT_EQ(recorder.Stderr(), "quorrel-record: cannot write /dev/null: a character device, not a regular file\n");
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(Record, WithNoDisplayAnEarlierRecordingIsKept) {
  const std::string dir = FreshDir("no-display"), out = dir + "/rec.txt";
  WriteFile(out, "# an earlier session\n");
  WriteFile(out + ".expected", "ended\n");
  Child recorder({QUORREL_RECORD, out}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"});
  const int status = recorder.Wait(30s);
  EXPECT_NE(status, -1);
  EXPECT_NE(status, 0) << recorder.Stderr();
  EXPECT_EQ(ReadFile(out), "# an earlier session\n");
  EXPECT_EQ(ReadFile(out + ".expected"), "ended\n");
  EXPECT_EQ(Names(dir), (std::set<std::string>{"rec.txt", "rec.txt.expected"}));
}

}  // namespace
