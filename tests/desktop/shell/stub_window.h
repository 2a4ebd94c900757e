// Window hooks for the shell without a display: replies are delivered on
// the calling thread and window calls are only recorded.
#pragma once

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace zelto::shell::testing {

class StubWindow : public WindowHooks {
 public:
  void show_main() override { ++shown; }
  std::optional<std::string> pet_window(bool, std::optional<std::int32_t>,
                                        std::optional<std::int32_t>) override {
    return std::nullopt;
  }
  void pet_fit(double, double) override {}
  void exit(int status) override {
    exit_status.store(status);
    exited.store(true);
  }
  void post(std::function<void()> fn) override { fn(); }
  void confirm(const std::string& question, const std::string&,
               std::function<void(bool)> answer) override {
    asked.push_back(question);
    answer(confirms);
  }

  std::atomic<int> shown{0};
  std::atomic<bool> exited{false};
  std::atomic<int> exit_status{-1};
  bool confirms = true;
  std::vector<std::string> asked;
};

struct Answer {
  bool ok;
  std::string value;  // JSON text, or the error text
};

// Invokes a command and waits for its reply.
inline Answer call(Shell& shell, const std::string& command, const nlohmann::json& args,
                   std::string_view view = "main") {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answered = promise->get_future();
  shell.invoke(view, command, args, [promise](bool ok, const std::string& v) {
    promise->set_value({ok, v});
  });
  return answered.get();
}

}  // namespace zelto::shell::testing
