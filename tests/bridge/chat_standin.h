// Slack's incoming webhook as far as the crawl end message needs it: "ok"
// to each message posted to /hook, its body kept (the title and first line
// in "text", every line in "blocks"), on a free loopback port until the
// stand-in goes.
#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelto::testing {

struct ChatStandIn {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex m;
  std::vector<std::string> bodies;
  ChatStandIn() {
    server.Post("/hook", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(m);
      bodies.push_back(req.body);
      res.set_content("ok", "text/plain");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ChatStandIn() {
    server.stop();
    thread.join();
  }
  std::string hook() const { return "http://127.0.0.1:" + std::to_string(port) + "/hook"; }
  // Each message's body.
  std::vector<std::string> said() {
    std::lock_guard<std::mutex> lock(m);
    return bodies;
  }
};

}  // namespace zelto::testing
