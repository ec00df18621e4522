/*
 * Plays one session inside the page and reports it to the page's JavaScript. WatchInPage copies
 * the script out of Module.watchScript, passes it to watch::Watch as text, and supplies a Host
 * that forwards the player's state. Printed output goes through two PageStream buffers, and the
 * exit status is reported last.
 */
#include "web/page_watch.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/web/web_runtime.h"
#include "web/page_identity.h"
#include "watch/player.h"
#include "watch/watch.h"

// The page's half (page.js).
EM_JS(int, quorrel_watch_script_size, (), { return Module.watchScript.length; });
EM_JS(void, quorrel_watch_script_copy, (char* to), { HEAPU8.set(Module.watchScript, to); });
// slice copies the bytes, so the page may keep them after the caller's buffer is gone.
EM_JS(void, quorrel_watch_print, (int stream, const char* text, int size), {
  Module.watchPrint(stream, HEAPU8.slice(text, text + size));
});
EM_JS(void, quorrel_watch_playing, (), { Module.watchPlaying(); });
EM_JS(void, quorrel_watch_changed, (int paused, const char* speed, int ran_out, double ticks, const char* what), {
  Module.watchChanged({paused: !!paused, speed: UTF8ToString(speed), ranOut: !!ran_out, ticks: ticks,
                       what: UTF8ToString(what)});
});
EM_JS(void, quorrel_watch_ended, (int status), { Module.watchEnded(status); });

namespace web {

namespace {

// Standard output (0) or error (1) of the runner, as the page shows them.
class PageStream : public std::streambuf {
 public:
  explicit PageStream(int stream) : stream_(stream) {}

 private:
  // No put area is ever set, so single characters arrive here one by one and nothing waits for a
  // flush.
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    quorrel_watch_print(stream_, &ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    quorrel_watch_print(stream_, s, static_cast<int>(n));
    return n;
  }

  const int stream_;
};

void Changed(const watch::Player& player, const std::string& what) {
  quorrel_watch_changed(player.Paused() ? 1 : 0, watch::kSpeeds[player.CurrentSpeed()].Name, player.RanOut() ? 1 : 0,
                        static_cast<double>(player.Ticks()), what.c_str());
}

}  // namespace

int WatchInPage(int argc, char** argv) {
  watch::Options options;
  // Without both arguments the defaults stand; an unknown speed falls back to the normal one.
  if (argc > 2) {
    options.speed = watch::SpeedNamed(argv[1]).value_or(watch::kNormalSpeed);
    options.file = argv[2];
  }
  std::string text(static_cast<std::size_t>(quorrel_watch_script_size()), '\0');
  quorrel_watch_script_copy(text.data());
  // Set even when the script is empty, so PlayOnce never tries to open a file.
  options.text = std::move(text);

  PageStream out_buf(0), err_buf(1);
  std::ostream out(&out_buf), err(&err_buf);
  watch::Host host;
  // Gives the page the starting state, with an empty line because nothing has changed yet.
  host.playing = [](const watch::Player& player) {
    quorrel_watch_playing();
    Changed(player, "");
  };
  host.changed = Changed;
  host.fatal_ends_play = true;
  const int status = watch::Watch(
      options, [] { return std::make_unique<webrt::WebRuntime>(PageIdentity()); },
      out, err, host);
  out.flush();
  quorrel_watch_ended(status);
  return status;
}

}  // namespace web
