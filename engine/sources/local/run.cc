// The paid run of one command: the login, the spending, the cap rule and
// one error line for every refused or failed call.
#include <cstdio>
#include <cstdlib>

#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "local.h"
#include "sources/dataforseo/dataforseo.h"

namespace zelto::local {

namespace {

// Makes the calls of one command and keeps its running bill. The constructor builds the client
// and, unless that client has recorded answers, checks the environment switch and puts the login
// into a header. call() then sends each request with that header, turns failures into lines in
// errors and adds the reported cost to spent. The dearest cost met so far decides whether another
// paid call fits under the cap.
sources::Calls client(const std::optional<std::filesystem::path>& recorded) {
  sources::CallsOptions o;
  if (recorded && !recorded->empty()) o.recorded = recorded;
  return sources::Calls(std::move(o));
}

std::string two_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Counts code points, not bytes, so a multi-byte character is not split.
std::string cut(const std::string& s, std::size_t n) {
  return code_points(s) > n ? first_code_points(s, n) : s;
}

}  // namespace

Run::Run(double cap_, std::optional<std::filesystem::path> recorded)
    : cap(cap_), calls(client(recorded)) {
  bool live = !calls.recorded;
  // A recorded run needs no login: it leaves before the secret is read, and hdr gets no
  // Authorization.
  if (!live) return;
  const char* off = std::getenv("ZELTO_NO_PAID");
  // Set but empty counts as not set; any other value, even "0", refuses the run.
  if (off && *off)
    throw LocalError("paid calls are off (ZELTO_NO_PAID): tests never call DataForSEO");
  std::optional<std::string> login = secrets::secret_get(dataforseo::SECRET_ITEM);
  if (!login || login->empty()) {
    throw LocalError(
        R"(DataForSEO is not connected: add your login in Settings › Connections › SEO Data)");
  }
  hdr.set("Authorization", "Basic " + dataforseo::dataforseo_auth(*login));
}

std::optional<Json> Run::call(const std::string& name, const std::string& path,
                              const std::optional<Json>& body, bool paid, bool quiet) {
  // The price of the next call is known only from its answer, so dearest stands in for it: with a
  // cap of 0.01, 0.008 spent and 0.003 dearest, 0.011 is over and nothing is sent. This line goes
  // to errors even when quiet is set.
  if (paid && spent + dearest > cap) {
    errors.push_back(name + ": not asked, Zelto stopped at your cap ($" + two_decimals(cap) + ")");
    return std::nullopt;
  }
  auto say = [&](const std::string& line) {
    if (!quiet) errors.push_back(line);
  };
  std::optional<Json> answer;
  try {
    answer = calls.json("local-" + name, dataforseo::base_address() + path, body, hdr);
  } catch (const ParseError&) {
    say(name + ": the call failed (ParseError)");
    return std::nullopt;
  } catch (const Error&) {
    say(name + ": the call failed (Error)");
    return std::nullopt;
  }
  if (!answer || !answer->is_object() || answer->empty()) {
    say(name + ": DataForSEO did not answer");
    return std::nullopt;
  }
  const Json& a = *answer;
  auto code = a.find("status_code");
  if (code == a.end() || !code->is_number() || code->get<double>() != 20000) {
    std::string message;
    auto err = a.find("error");
    if (err != a.end() && truthy(*err) && err->is_object() && err->contains("message") &&
        truthy((*err)["message"])) {
      message = number_text((*err)["message"]);
    } else if (a.contains("status_message") && !a["status_message"].is_null()) {
      message = number_text(a["status_message"]);
    }
    say(cut(name + ": DataForSEO answered " + message, 200));
    return std::nullopt;
  }
  // A missing or non-numeric cost counts as 0; unpaid calls add theirs too.
  double cost = a.contains("cost") && a["cost"].is_number() ? a["cost"].get<double>() : 0;
  spent += cost;
  if (cost > dearest) dearest = cost;
  auto tasks = a.find("tasks");
  // An empty array means an answer without tasks, while nullopt means refused or failed.
  return tasks != a.end() && tasks->is_array() && !tasks->empty() ? *tasks : Json::array();
}

}  // namespace zelto::local
