// The page's player of sessions, at ?watch (see page_watch.h).
#include "web/page_watch.h"

int main(int argc, char** argv) { return web::WatchInPage(argc, argv); }
