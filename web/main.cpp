// Quorrel in a web page (see page_program.h).
#include "web/page_program.h"

int main(int argc, char** argv) { return web::RunPage(argc, argv); }
