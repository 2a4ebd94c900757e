// zelto-app: the desktop program. The page runs in a WebKit view; every
// crawl, check and setting is the engine's, reached through the shell.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "window/desktop.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int status = 0;
  try {
    zelto::app::Desktop desktop(argc, argv);
    status = desktop.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Zelto could not start: %s\n", e.what());
    return 1;
  }
  // Detached engine threads may still be waiting on their processes: end
  // here without running destructors under them.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}
