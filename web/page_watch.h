// The page at ?watch: a session (any scenario script) that the page was
// given, played in the page's own windows by quorrel-watch's player. What it
// prints goes to the page, as does each change of its controls and, at the
// end, the status quorrel-script would end with.
#pragma once

namespace web {

// argv: the program, the speed (as quorrel-watch's --speed takes it) and the
// script's name; the script itself is the page's (Module.watchScript).
int WatchInPage(int argc, char** argv);

}  // namespace web
