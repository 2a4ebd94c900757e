/*
 * Answers HTTP requests on a pool of threads from three sources tried in order: the respond
 * callback, the scripted answers, then the static folder. Each request passes through handle,
 * which records it, picks an Answer, waits out its delay or drops the connection, and otherwise
 * has prepare build the final bytes and send put them on the response. Scripts, folder, marks and
 * log share one mutex, so a test can change them while requests run. A second mutex with a
 * condition variable carries the stop signal, which the destructor raises before it stops the
 * library, so that waiting handlers return.
 */
#include "fixture_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "connection_drop.h"
#include "core/errors.h"
#include "server_script.h"
#include "static_folder.h"

namespace zelto::testkit {
namespace {

namespace fs = std::filesystem;

const char* const kOriginMark = "{{origin}}";
// The same origin under the host's "www." name, for a page that names the
// site's other host form (a resolve table brings it back to this server).
const char* const kWwwOriginMark = "{{www-origin}}";
const char* const kDefaultHtml = "text/html; charset=utf-8";
constexpr size_t kChunkPieces = 3;  // a chunked body without a drip goes in about this many chunks
const std::pair<int, const char*> kErrorReasons[] = {
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {410, "Gone"},
    {429, "Too Many Requests"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
};

double unix_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The search goes on after the inserted text, so a replacement that contains the mark is not
// expanded again. An empty `from` would match at every position and never finish, which is why
// mark() refuses one.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Builds the page for an error without a body: 404 gives "404 Not Found" as title and heading,
// while a code absent from kErrorReasons, such as 418, gives the bare number.
std::string status_page(int status) {
  std::string line = std::to_string(status);
  for (const auto& [code, reason] : kErrorReasons)
    if (code == status) line += std::string(" ") + reason;
  return "<!doctype html>\n<title>" + line + "</title>\n<h1>" + line + "</h1>\n";
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which bytes above 127 are where char is
           // signed; hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// next counts the requests answered so far and may run past the end of answers; take_scripted
// clamps it. answers holds at least one entry, because answer_sequence rejects an empty list.
struct Script {
  std::vector<Answer> answers;
  size_t next = 0;
};

// What goes on the wire once an answer and the static folder are combined.
struct Reply {
  Answer answer;
  std::string body;
  std::string content_type;
};

}  // namespace

std::string RecordedRequest::path() const {
  // Without a '?' find gives npos, and substr then takes the whole target.
  return target.substr(0, target.find('?'));
}

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (iequals(key, name)) return value;
  return "";
}

struct FixtureServer::State {
  // Set before the listening thread starts and only read afterwards, as port is, so handlers use
  // both without a lock.
  ServerOptions options;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;  // guards root, scripts and log
  std::optional<fs::path> root;
  std::map<std::pair<std::string, std::string>, Script> scripts;  // (method or "", path)
  std::vector<RecordedRequest> log;
  // Also under mutex. Marks are applied in the order they were added, so a later one can act on
  // text that an earlier one inserted.
  std::vector<std::pair<std::string, std::string>> marks;  // more text marks, as set by mark()

  std::mutex stop_mutex;
  std::condition_variable stop_signal;
  bool stopping = false;

  // Sleeps, or returns early when the server stops; false once stopping.
  bool pause(double seconds) {
    // wait_for releases the lock while it sleeps, so many delayed answers can wait at once. The
    // predicate absorbs spurious wake-ups and makes a call after the stop return immediately.
    std::unique_lock lock(stop_mutex);
    stop_signal.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
    return !stopping;
  }

  std::string origin() const {
    std::string host = options.host;
    if (host.empty() || host == "0.0.0.0") host = "127.0.0.1";
    if (host == "::") host = "::1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port);
  }

  // Returns the request even when recording is off, because the before, respond and log callbacks
  // need it too.
  RecordedRequest record(const httplib::Request& req) {
    RecordedRequest r{unix_now(), req.method, req.target, {}, req.body};
    for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
    if (options.record) {
      std::lock_guard lock(mutex);
      log.push_back(r);
    }
    return r;
  }

  std::optional<Answer> take_scripted(const std::string& method, const std::string& target,
                                      const std::string& path) {
    std::lock_guard lock(mutex);
    std::vector<std::string> methods = {method};
    if (method == "HEAD") methods.push_back("GET");
    methods.push_back("");
    // The full target is tried before the bare path, so a script for /list?page=2 wins over one
    // for /list. Within each, the request's own method comes first, then GET for a HEAD, then the
    // entry for any method.
    for (const std::string* key : {&target, &path}) {
      for (const auto& m : methods) {
        auto it = scripts.find({m, *key});
        if (it == scripts.end()) continue;
        Script& s = it->second;
        // With two answers, successive requests read indexes 0, 1, 1 and so on. Reading and
        // counting happen under one lock, so simultaneous requests each take their own step.
        Answer a = s.answers[std::min(s.next, s.answers.size() - 1)];
        ++s.next;
        return a;
      }
    }
    return std::nullopt;
  }

  // Gives a copy, so the file reading that follows does not hold the lock; text_marks does the
  // same for the replacements.
  std::optional<fs::path> served_root() const {
    std::lock_guard lock(mutex);
    return root;
  }

  std::vector<std::pair<std::string, std::string>> text_marks() const {
    std::lock_guard lock(mutex);
    return marks;
  }

  // An answer with a body keeps it. One without takes the static file at the path, so a script can
  // change just the status or headers of a real file; failing that, a status of 400 or more gets a
  // generated page and a lower one stays empty.
  Reply prepare(Answer answer, const std::string& path) {
    Reply r{std::move(answer), {}, {}};
    if (r.answer.body) {
      r.body = *r.answer.body;
      r.content_type = r.answer.content_type.empty() ? kDefaultHtml : r.answer.content_type;
    } else {
      auto root_dir = served_root();
      StaticLookup file = root_dir ? find_static_file(*root_dir, path) : StaticLookup{};
      if (file.kind == StaticLookup::Found) {
        r.body = std::move(file.body);
        r.content_type = file.content_type;
      } else if (r.answer.status >= 400) {
        r.body = status_page(r.answer.status);
        r.content_type = kDefaultHtml;
      }
      // An explicit type wins over the file's own. It has to be settled before the marks are
      // replaced, since it decides whether the body counts as text.
      if (!r.answer.content_type.empty()) r.content_type = r.answer.content_type;
    }
    std::string here = origin();
    if (is_text_type(r.content_type)) {
      r.body = replace_all(std::move(r.body), kOriginMark, here);
      r.body = replace_all(std::move(r.body), kWwwOriginMark,
                           "http://www." + here.substr(std::string_view("http://").size()));
    }
    for (const auto& [mark, text] : text_marks()) {
      if (is_text_type(r.content_type)) r.body = replace_all(std::move(r.body), mark, text);
      r.answer.location = replace_all(std::move(r.answer.location), mark, text);
    }
    r.answer.location = replace_all(std::move(r.answer.location), kOriginMark, here);
    for (auto& header : r.answer.headers)
      header.second = replace_all(std::move(header.second), kOriginMark, here);
    // Compression comes last, because the marks can only be found in the plain text.
    if (r.answer.gzip) r.body = gzip_compress(r.body);
    return r;
  }

  // The answer for a request with no scripted one: the static file, a slash
  // redirect for a folder, or 404.
  Answer static_answer(const httplib::Request& req) {
    auto root_dir = served_root();
    // A folder's index.md answers a request that asks for Markdown
    // (Accept: text/markdown), as sites that offer agents a Markdown version do.
    if (root_dir && !req.path.empty() && req.path.back() == '/' &&
        req.get_header_value("Accept").find("text/markdown") != std::string::npos) {
      StaticLookup md = find_static_file(*root_dir, req.path + "index.md");
      if (md.kind == StaticLookup::Found) {
        Answer a;
        a.body = std::move(md.body);
        a.content_type = "text/markdown; charset=utf-8";
        return a;
      }
    }
    StaticLookup file = root_dir ? find_static_file(*root_dir, req.path) : StaticLookup{};
    if (file.kind == StaticLookup::AddSlash) {
      // The query survives the redirect: /blog?x=1 goes to /blog/?x=1.
      std::string query =
          req.target.find('?') == std::string::npos ? "" : req.target.substr(req.target.find('?'));
      return Answer::redirect(req.path + "/" + query, 301);
    }
    if (file.kind == StaticLookup::NotFound) {
      std::error_code ec;
      // The error_code overload does not throw, so a failed check simply counts as no 404.html.
      if (root_dir && fs::is_regular_file(*root_dir / "404.html", ec))
        return not_found_page(*root_dir);
      return Answer::with_status(404);
    }
    Answer a;
    a.body = std::move(file.body);
    a.content_type = file.content_type;
    return a;
  }

  // Puts the page's body into the answer itself, so prepare uses it instead of looking up the
  // requested path again, and still replaces the marks in it.
  static Answer not_found_page(const fs::path& root) {
    StaticLookup page = find_static_file(root, "/404.html");
    Answer a = Answer::with_status(404, page.body);
    a.content_type = page.content_type;
    return a;
  }

  // Chooses how the body travels: chunked without a length, dripped with one, or in one piece.
  // chunked is tested first, so an answer with both settings sends chunks of drip_bytes.
  void send(const Reply& reply, httplib::Response& res) {
    const Answer& a = reply.answer;
    res.status = a.status;
    if (!a.location.empty()) res.set_header("Location", a.location);
    if (!a.retry_after.empty()) res.set_header("Retry-After", a.retry_after);
    for (const auto& [name, value] : a.headers) res.set_header(name, value);
    if (a.gzip) res.set_header("Content-Encoding", "gzip");
    std::string type = reply.content_type.empty() ? "application/octet-stream" : reply.content_type;
    if (a.chunked) {
      // Rounds up so that the body fits in kChunkPieces chunks: 10 bytes give (10 + 2) / 3 = 4,
      // hence chunks of 4, 4 and 2. The minimum of 1 covers an empty body.
      size_t piece =
          a.drip_bytes ? a.drip_bytes
                       : std::max<size_t>(1, (reply.body.size() + kChunkPieces - 1) / kChunkPieces);
      // The library calls the provider after the handler has returned and the Reply is gone, so
      // the body and the count of sent bytes live in shared pointers that the lambda holds.
      auto body = std::make_shared<std::string>(reply.body);
      auto sent = std::make_shared<size_t>(0);
      double pause_s = a.drip_bytes ? a.drip_pause : 0;
      res.set_chunked_content_provider(
          type, [this, body, sent, piece, pause_s](size_t, httplib::DataSink& sink) {
            if (*sent >= body->size()) {
              sink.done();
              return true;
            }
            // The first piece goes out at once and later ones wait. A stop during the wait returns
            // false, which breaks off the body.
            if (*sent > 0 && pause_s > 0 && !pause(pause_s)) return false;
            size_t n = std::min(piece, body->size() - *sent);
            bool ok = sink.write(body->data() + *sent, n);
            *sent += n;
            return ok;
          });
    } else if (a.drip_bytes && !reply.body.empty()) {
      auto body = std::make_shared<std::string>(reply.body);
      size_t piece = a.drip_bytes;
      double pause_s = a.drip_pause;
      // The length is known here, so the library tracks the offset and no counter or done() is
      // needed: 10 bytes in pieces of 4 are written from offsets 0, 4 and 8.
      res.set_content_provider(
          body->size(), type,
          [this, body, piece, pause_s](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0 && pause_s > 0 && !pause(pause_s)) return false;
            size_t n = std::min(piece, body->size() - offset);
            return sink.write(body->data() + offset, n);
          });
    } else if (!reply.body.empty() || !reply.content_type.empty()) {
      res.set_content(reply.body, type);
    }
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    // Recorded before any callback or delay, so a request that is being held back already shows in
    // requests().
    RecordedRequest seen = record(req);
    if (options.before) options.before(seen);
    // The library compresses on its own when a client accepts gzip or br;
    // the request is this server's own object, so the header is removed
    // (after recording) and only an answer's `gzip` decides.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    std::optional<Answer> scripted;
    if (options.respond) scripted = options.respond(seen);
    // Skipped when respond gave an answer, so a scripted sequence does not advance for that
    // request.
    if (!scripted) scripted = take_scripted(req.method, req.target, req.path);
    Answer answer = scripted ? std::move(*scripted) : static_answer(req);
    // The delay runs before the drop, so an answer can stall first and then break off. A stop
    // during the wait skips the log callback.
    if (answer.delay > 0 && !pause(answer.delay)) {
      res.status = 503;
      return;
    }
    if (answer.drop != Drop::None) {
      drop_connection(req.local_port, req.remote_port, answer.drop);
      res.status = 500;
      if (options.log) options.log(seen, 0);
      return;
    }
    send(prepare(std::move(answer), req.path), res);
    if (options.log) options.log(seen, res.status);
  }
};

// Options, pool, socket settings and routes are in place before the bind, and the bind runs on the
// caller's thread so that its failure can be thrown. Only then does the accept thread start.
FixtureServer::FixtureServer(ServerOptions options) : state_(std::make_unique<State>()) {
  // The HTTP library writes without MSG_NOSIGNAL: a client that hangs up
  // mid-answer would otherwise kill the whole process.
  static std::once_flag ignore_sigpipe;
  std::call_once(ignore_sigpipe, [] { std::signal(SIGPIPE, SIG_IGN); });

  State& s = *state_;
  s.options = std::move(options);
  int threads = std::max(1, s.options.threads);
  s.server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  s.server.set_keep_alive_timeout(s.options.keep_alive_seconds);
  s.server.set_keep_alive_max_count(1000);
  // Answers go out at once: a header and body written apart would otherwise
  // wait ~40 ms for the client's delayed acknowledgement (Nagle).
  s.server.set_tcp_nodelay(true);
  // The library's default adds SO_REUSEPORT, which would let a second server
  // share a fixed port instead of failing.
  s.server.set_socket_options([](int sock) {
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.handle(req, res); };
  // HEAD has no line of its own because the library routes it to the Get handlers.
  s.server.Get(".*", handler);
  s.server.Post(".*", handler);
  s.server.Put(".*", handler);
  s.server.Patch(".*", handler);
  s.server.Delete(".*", handler);
  s.server.Options(".*", handler);

  if (s.options.port == 0) {
    s.port = s.server.bind_to_any_port(s.options.host);
  } else {
    s.port = s.server.bind_to_port(s.options.host, s.options.port) ? s.options.port : -1;
  }
  if (s.port <= 0)
    throw Error("The test server could not listen on " + s.options.host + " port " +
                std::to_string(s.options.port) +
                "; choose another port or stop the program that holds it.");
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  // stop() only works once the accept loop runs.
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A handler in a long delay or drip would hold up the join, so the flag is raised first. Setting
// it under stop_mutex keeps a handler that has just checked it from missing the notification.
FixtureServer::~FixtureServer() {
  State& s = *state_;
  {
    std::lock_guard lock(s.stop_mutex);
    s.stopping = true;
  }
  s.stop_signal.notify_all();
  s.server.stop();
  if (s.thread.joinable()) s.thread.join();
}

void FixtureServer::mark(const std::string& text, const std::string& replacement) {
  if (text.empty()) throw Error("A text mark cannot be empty; give the literal text to replace.");
  std::lock_guard lock(state_->mutex);
  state_->marks.emplace_back(text, replacement);
}

// The script is loaded before the root changes, so a _server.json that fails to load leaves the
// old folder in place. Serving another folder keeps earlier scripts, except where the new ones
// have the same method and path.
void FixtureServer::serve_folder(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec))
    throw Error("The folder " + root.string() +
                " cannot be served because it does not exist; give the path of a folder of "
                "static files.");
  std::vector<ScriptEntry> entries = load_server_script(root);
  {
    std::lock_guard lock(state_->mutex);
    state_->root = root;
  }
  // Called outside the lock, because answer_sequence takes the same mutex and a std::mutex cannot
  // be locked twice by one thread.
  for (auto& e : entries) answer_sequence(e.method, e.path, std::move(e.answers));
}

void FixtureServer::answer(const std::string& path, Answer a) {
  answer("", path, std::move(a));
}

void FixtureServer::answer(const std::string& method, const std::string& path, Answer a) {
  answer_sequence(method, path, {std::move(a)});
}

void FixtureServer::answer_sequence(const std::string& path, std::vector<Answer> answers) {
  answer_sequence("", path, std::move(answers));
}

void FixtureServer::answer_sequence(const std::string& method, const std::string& path,
                                    std::vector<Answer> answers) {
  if (answers.empty())
    throw Error("No answers were given for " + path + "; give at least one answer.");
  std::lock_guard lock(state_->mutex);
  // Replaces an earlier script for the same method and path, and starts from its first answer.
  state_->scripts[{method, path}] = Script{std::move(answers), 0};
}

std::vector<RecordedRequest> FixtureServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

// Works on the copy from requests(), so entries can be moved out without touching the log.
std::vector<RecordedRequest> FixtureServer::requests_to(std::string_view path) const {
  std::vector<RecordedRequest> out;
  for (auto& r : requests())
    if (r.path() == path) out.push_back(std::move(r));
  return out;
}

// Clears only the log: a scripted sequence goes on from where it was.
void FixtureServer::clear_requests() {
  std::lock_guard lock(state_->mutex);
  state_->log.clear();
}

int FixtureServer::port() const {
  return state_->port;
}

std::string FixtureServer::origin() const {
  return state_->origin();
}

// The path is appended as it is, so it has to begin with a slash.
std::string FixtureServer::url(std::string_view path) const {
  return origin() + std::string(path);
}

}  // namespace zelto::testkit
