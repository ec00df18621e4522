/*
 * Reads the quorrel-watch command line and plays a script as many times as the controls ask.
 * ReadCommandLine yields the options or an exit status; Watch then loops over PlayOnce, which
 * builds a new runtime, program, reader, driver and player for each play. A play is over when Exec
 * returns or when a Player::Stop thrown inside it unwinds to PlayOnce, whose result tells Watch to
 * loop or to return the status.
 */
#include "watch/watch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "game/program.h"
#include "quorrel_version.h"
#include "script/fd_writer.h"
#include "script/script_driver.h"
#include "script/script_reader.h"
#include "script/script_runner.h"
#include "script/state_commands.h"
#include "watch/player.h"

namespace watch {

namespace {

constexpr const char* kUsage =
    "usage: quorrel-watch [--check] [--speed N] FILE\n"
    "Plays the scenario script FILE (a session recorded by quorrel-record, say) in the game's\n"
    "windows, each tick at the game's pace, and prints what quorrel-script prints for it.\n"
    "  --check    end as quorrel-script does, with its status, once the script has run out\n"
    "  --speed N  play at N times the game's pace: 1/2, 1, 2, 4 or 8 (1 unless given)\n"
    "  --help     print this and exit\n"
    "  --version  print the version and exit\n"
    "While it plays, the keys of the game's windows are its controls:\n";

int ReportIo(const std::string& what, std::ostream& err) {
  err << "quorrel-watch: " << what << '\n';
  return script::kExitIo;
}

// One play of the file, from its first line.
struct Play {
  enum class Result { Over, StartAgain };
  Result result = Result::Over;
  // Read by Watch only when result is Over.
  int status = script::kExitOk;
};

Play PlayOnce(const Options& options, const RuntimeMaker& make_runtime, std::ostream& out, std::ostream& err,
              const Host& host) {
  const std::string name = headless::QuoteControls(options.file);
  int fd = -1;
  if (!options.text) {
    fd = script::OpenScript(options.file.c_str());
    if (fd < 0) return {Play::Result::Over, ReportIo(headless::IoError("cannot open " + name, errno).what(), err)};
  }
  // Declared before the reader and its source, so destroyed after them: the descriptor stays open
  // for as long as they exist. With options.text, fd stays -1 and nothing is closed.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};

  // Locals are destroyed in reverse order, so the player and the program go before the runtime
  // they were given.
  const std::unique_ptr<forms::WindowedRuntime> rt = make_runtime();
  Program program(*rt);
  std::unique_ptr<headless::ByteSource> in;
  if (options.text)
    in = std::make_unique<headless::ViewSource>(*options.text);
  else
    in = std::make_unique<headless::FdSource>(fd, name);
  headless::ScriptReader reader(*in);
  script::ScriptDriver driver(reader, out);
  StateCommands state(program);
  driver.SetHost(&state);
  Player player(
      *rt, driver, [&](std::function<void()> fire) -> forms::NativeTimer& { return rt->PlaybackTimer(std::move(fire)); },
      options.check ? Player::AtTheEnd::Stop : Player::AtTheEnd::Hold);
  // Set before OnChange, so the starting speed is not told as a change.
  player.SetSpeed(options.speed);
  if (host.changed)
    player.OnChange([&](const std::string& what) { host.changed(player, what); });
  else if (!options.check)
    player.OnChange([&](const std::string& what) { err << "quorrel-watch: " << what << std::endl; });
  if (host.playing) host.playing(player);
  rt->SetPlayback(&player);
  // As the runner ends on one: what was printed, then the message. The
  // handlers of the event are still on the stack, so the process ends here,
  // or, on a host that outlives the play, the play does, through them.
  rt->SetFatalHandler([&](const std::string& message) {
    // A failed write is dropped here, so that the game's own error message is still printed.
    try {
      driver.WriteOut();
    } catch (const headless::IoError&) {
    }
    err << "Run-time error: " << message << std::endl;
    if (host.fatal_ends_play) throw Player::Stop{Player::Stop::Why::Fatal, {}};
    // _Exit runs no destructors and flushes no streams, which is why the output and the message
    // are written out above.
    std::_Exit(script::kExitFatal);
  });

  // Two levels, because an exception thrown in a catch block is not caught by its sibling
  // handlers: the outer one also takes an IoError from the WriteOut that follows a Stop.
  try {
    try {
      rt->Exec([&] { program.Run(); });
      out << "ended\n";
      driver.WriteOut();
      return {};
    } catch (const Player::Stop& stop) {
      // Before the switch, so that the script's output precedes any message.
      driver.WriteOut();
      switch (stop.why) {
        case Player::Stop::Why::RanOut:
        case Player::Stop::Why::End: return {};
        case Player::Stop::Why::StartAgain: return {Play::Result::StartAgain, script::kExitOk};
        case Player::Stop::Why::BadLine: err << stop.message << '\n'; return {Play::Result::Over, script::kExitBadScript};
        case Player::Stop::Why::Io: return {Play::Result::Over, ReportIo(stop.message, err)};
        case Player::Stop::Why::Fatal: return {Play::Result::Over, script::kExitFatal};
      }
      return {};
    }
  } catch (const headless::IoError& e) {
    return {Play::Result::Over, ReportIo(e.what(), err)};
  }
}

}  // namespace

// Arguments are taken from left to right and the first that settles the run wins: `--help --bad`
// prints the help with status 0, `--bad --help` is a usage error.
std::optional<Options> ReadCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, int& status) {
  Options options;
  bool have_file = false;
  status = script::kExitOk;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "--version") {
      out << (arg == "--help" ? std::string(kUsage) + kControlsHelp : "quorrel-watch " QUORREL_VERSION "\n");
      return std::nullopt;
    }
    std::string problem;
    if (arg == "--check") {
      options.check = true;
    } else if (arg == "--speed") {
      // For `--speed 4 FILE` this gives index 3 of kSpeeds, and ++i steps over the "4", which
      // would otherwise be taken as FILE.
      const std::optional<int> speed = i + 1 < argc ? SpeedNamed(argv[i + 1]) : std::nullopt;
      if (speed)
        options.speed = *speed, ++i;
      else
        problem = i + 1 < argc ? "unknown speed " + headless::QuoteControls(argv[i + 1]) : "--speed needs a speed";
    } else if (arg.starts_with('-')) {
      // A lone "-" lands here too; a file whose name starts with a dash has to be given as
      // ./-name.
      problem = "unknown option " + headless::QuoteControls(argv[i]);
    } else if (have_file) {
      problem = "one FILE only";
    } else {
      options.file = argv[i];
      have_file = true;
    }
    if (!problem.empty()) {
      err << "quorrel-watch: " << problem << '\n' << kUsage << kControlsHelp;
      status = script::kExitBadScript;
      return std::nullopt;
    }
  }
  if (!have_file) {
    err << kUsage << kControlsHelp;
    status = script::kExitBadScript;
    return std::nullopt;
  }
  return options;
}

int Watch(const Options& options, const RuntimeMaker& make_runtime, std::ostream& out, std::ostream& err,
          const Host& host) {
  const bool tell = !options.check && !host.changed;
  if (tell) err << "quorrel-watch: playing " << headless::QuoteControls(options.file) << "\n" << kControlsHelp;
  for (;;) {
    // The options stay as they were, so a play started again is back at the speed of the command
    // line, whatever the controls had set.
    const Play play = PlayOnce(options, make_runtime, out, err, host);
    if (play.result == Play::Result::Over) return play.status;
    if (tell) err << "quorrel-watch: starting again" << std::endl;
  }
}

}  // namespace watch
