// make-play-script [TICKS]: writes to standard output a script of real play,
// the bot's (bench_support.h) game over TICKS ticks (default 1000000) that
// really ran the game tick. A summary goes to standard error.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>

#include "bench/bench_support.h"
#include "script/script_runner.h"

int main(int argc, char** argv) {
  std::int64_t ticks = 1000000;
  if (argc > 2 || (argc == 2 && std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), ticks).ec != std::errc())) {
    std::cerr << "usage: make-play-script [TICKS]\n";
    return 2;
  }
  bench::PlayBot bot(ticks);
  std::ostringstream out;
  script::Runner runner(bot, out);
  bot.Attach(runner.program());
  const int status = runner.Run(std::cerr);
  if (status != script::kExitOk) return status;
  std::cout << bot.script();
  const Program& p = runner.program();
  std::cerr << "make-play-script: " << bot.real_ticks() << " ticks run of " << bot.queued_ticks() << " queued, "
            << bot.key_lines() << " key lines, " << bot.click_lines() << " click lines, " << bot.script().size()
            << " bytes; " << bot.lives_lost() << " lives lost; ended at level " << p.Level.value() << ", score " << p.Score.value() << ", high score "
            << p.HighScore.value() << '\n';
  return 0;
}
