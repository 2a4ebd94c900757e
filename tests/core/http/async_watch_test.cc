// Another program's pipe read on the client's own loop: a watched
// descriptor is served between requests and timers, and a request sent
// while the loop waits on the pipe still completes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/http_async.h"
#include "fixture_server.h"

namespace zelto::http {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fd, O_NONBLOCK | O_CLOEXEC), 0); }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  int fd[2];
};

TEST(AsyncWatch, AWatchedPipeIsReadAlongsideARequest) {
  FixtureServer server;
  server.answer("/page", Answer::html("<p>ok</p>"));
  AsyncClient client;
  Pipe p;
  std::string got;
  int status = 0;
  client.watch(p.fd[0], [&] {
    char buf[64];
    ssize_t n;
    while ((n = ::read(p.fd[0], buf, sizeof buf)) > 0) got.append(buf, n);
  });
  Request r;
  r.url = server.url("/page");
  client.send(r, [&](AsyncResult a) {
    status = a.response ? a.response->status : -1;
    // The other program answers once the request is done.
    client.after(0.01, [&] { (void)!::write(p.fd[1], "line\n", 5); });
  });
  client.run_until([&] { return got == "line\n"; });
  EXPECT_EQ(status, 200);
  EXPECT_EQ(got, "line\n");
  client.unwatch(p.fd[0]);
  // Nothing watched, nothing open, no timer: the loop ends.
  client.run();
}

TEST(AsyncWatch, AWatchKeepsTheLoopTurningUntilItIsRemoved) {
  AsyncClient client;
  Pipe p;
  int calls = 0;
  client.watch(p.fd[0], [&] {
    char c;
    while (::read(p.fd[0], &c, 1) > 0) ++calls;
    client.unwatch(p.fd[0]);  // a callback may remove its own watch
  });
  client.after(0.02, [&] { (void)!::write(p.fd[1], "x", 1); });
  client.run();  // returns only once the watch is gone
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zelto::http
