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
  // Detached threads (engine requests, job readers, the quit flow, the
  // follow loop) hold the desktop and its shell until the process ends, and
  // may still be running when the event loop returns: the desktop is never
  // destroyed under them; the process ends below without destructors.
  zelto::app::Desktop* desktop = nullptr;
  try {
    desktop = new zelto::app::Desktop(argc, argv);
    status = desktop->run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Zelto could not start: %s\n", e.what());
    std::fflush(stderr);
    _exit(1);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}
