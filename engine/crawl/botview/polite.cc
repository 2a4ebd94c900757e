// The bot view's fetcher: one client, one GET at a time, starts at least
// one gap apart, no redirect followed, no cookie kept, the simulation
// header on every request.
#include <thread>

#include "botview.h"

namespace zelto::botview {

namespace {

// Connecting and every wait on the network; the request as a whole has no
// limit of its own beyond this generous cap.
constexpr double WAIT_SECONDS = 30;
constexpr double WHOLE_REQUEST_CAP = 3600;

const std::vector<std::pair<std::string, std::string>>& default_headers() {
  static const std::vector<std::pair<std::string, std::string>> h = [] {
    std::vector<std::pair<std::string, std::string>> v = {{"Accept", "text/html,*/*"},
                                                          {"Accept-Language", "en-US,en;q=0.8"}};
    v.insert(v.end(), SIMULATION.begin(), SIMULATION.end());
    return v;
  }();
  return h;
}

// The one client of a run: every request gets the default headers (unless
// it names its own) and the network waits of the bot view; cookies are
// never kept, so none is ever sent.
class BotClient : public http::Client {
 public:
  BotClient()
      : inner_(http::ClientOptions{.timeout = WHOLE_REQUEST_CAP, .user_agent = VISITOR_UA}) {}
  http::Response send(const http::Request& request) override {
    http::Request r = request;
    for (const auto& [name, value] : default_headers()) {
      if (!r.headers.has(name)) r.headers.add(name, value);
    }
    r.idle_timeout = WAIT_SECONDS;
    r.timeout = WHOLE_REQUEST_CAP;
    return inner_.send(r);
  }
  void close() override { inner_.close(); }

 private:
  http::CurlClient inner_;
};

double monotonic() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Polite::Polite(double rps)
    : gap(1.0 / rps),
      clock(monotonic),
      sleep([](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }),
      client_(std::make_unique<BotClient>()) {}

std::pair<int, std::int64_t> Polite::get(const std::string& url, const std::string& ua) {
  double wait = last + gap - clock();
  if (wait > 0) sleep(wait);
  last = clock();
  starts.push_back(last);
  try {
    http::Request r;
    r.url = url;
    r.follow_redirects = false;
    r.headers.set("User-Agent", ua);
    http::Response a = client_->send(r);
    std::int64_t n = 0;
    if (a.status == 200 && !a.body.empty())
      n = words(a.body, a.headers.get("content-type").value_or(""));
    return {a.status, n};
  } catch (const std::exception&) {
    return {0, 0};
  }
}

}  // namespace zelto::botview
