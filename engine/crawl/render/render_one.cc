// Rendering one page: open it in the job's context, load it, wait until it
// settles, read the rendered HTML and what its requests did, audit it, and
// write its `rendered` and `ledger_events` rows.
#include <zstd.h>

#include <cmath>
#include <exception>
#include <set>

#include "browser/page_audit/page_audit.h"
#include "core/clock.h"
#include "core/digest.h"
#include "render.h"

namespace zelto::render {

namespace {

using browser::AsyncPage;

// All four start at zero, so a page that failed before its first report still gives a full row.
struct Counts {
  long long same = 0, third = 0, blocked = 0, console = 0;
};

Counts counts_of(const Json& j) {
  Counts c;
  if (!j.is_object()) return c;
  c.same = j.value("same", 0LL);
  c.third = j.value("third", 0LL);
  c.blocked = j.value("blocked", 0LL);
  c.console = j.value("console", 0LL);
  return c;
}

// The per-page working state of one render.
struct PageRun {
  std::string url;
  double t0 = 0;
  std::string state = "rendered";
  std::string mode = "networkidle";
  std::string final_url, body, asks;
  std::vector<std::string> cookie_hosts;
  std::optional<std::string> report;
  // The step now running. Failure texts name it, and fail() treats the value "audit" as a case of
  // its own.
  std::string where = "loading";
  // The render end in ms, as worked out from the page's own records; empty when they could not be
  // read, and guarded() then falls back on the loop clock.
  std::optional<double> own;
  long long ms_render = 0;
  Counts counts_render;
  Json seen = Json::object();  // the page's last report from the route rules
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The failure's kind name and text, as the failure rules read them.
std::pair<std::string, std::string> failure_of(std::exception_ptr e) {
  // An expired deadline gives an empty text, which fail() takes as the sign to write its own
  // message. The std::exception handler must stay last, as it would also catch the JSON errors.
  try {
    std::rethrow_exception(e);
  } catch (const browser::Expired&) {
    return {"TimeoutError", ""};
  } catch (const browser::BrowserError& b) {
    return {b.name.empty() ? "BrowserError" : b.name, b.what()};
  } catch (const Json::exception& j) {
    return {"TypeError", j.what()};
  } catch (const std::exception& x) {
    return {"Error", x.what()};
  }
}

// A navigation is known only by the wording of the error, so both phrasings are looked for.
bool navigated(const browser::BrowserError& e) {
  std::string text = e.what();
  return text.find("context was destroyed") != std::string::npos ||
         lower(text).find("navigat") != std::string::npos;
}

std::string whole(double v) {
  return std::to_string(static_cast<long long>(v));
}

co::Task<void> settle(Job& job, AsyncPage& page, PageRun& r) {
  // The value later picks the suffix of the wait mode: below zero means the page navigated away,
  // below SETTLE_MS that it went quiet, and anything else that the limit ran out. A result of 700
  // under a larger limit adds "+quiet(700 ms)".
  double quiet_ms = 0;
  bool moved = false;
  try {
    // The call may take 30 s longer than the script's own limit, so that the script can answer
    // first.
    Json q = co_await page.call_fn(SETTLE_SCRIPT, static_cast<long long>(SETTLE_MS),
                                   SETTLE_MS / 1000 + 30);
    quiet_ms = q.get<double>();
  } catch (const browser::BrowserError& e) {
    if (!navigated(e)) throw;
    // A coroutine cannot co_await inside a catch handler, so the handler sets a flag and the new
    // document's load is awaited below.
    moved = true;
  }
  if (moved) {
    Json args = Json::object();
    args["state"] = "load";
    args["timeout_ms"] = job.timeout * 1000;
    co_await page.call("wait_load", args, job.timeout + 5);
    quiet_ms = -1;
  }
  if (quiet_ms >= 0 && quiet_ms < SETTLE_MS) {
    r.mode += "+quiet(" + whole(quiet_ms) + " ms)";
  } else if (quiet_ms < 0) {
    r.mode += "+redirected";
  } else {
    r.mode += "+never quiet (" + whole(SETTLE_MS) + " ms)";
  }
}

co::Task<void> read_own_end(AsyncPage& page, PageRun& r) {
  try {
    Json e = co_await page.call_fn(RENDER_END_SCRIPT);
    std::optional<std::vector<double>> muts;
    // The script sends null once its list of changes has reached 5000 entries; muts then stays
    // empty and render_end() has just the time of the last change.
    if (e["muts"].is_array()) muts = e["muts"].get<std::vector<double>>();
    std::vector<std::pair<double, double>> res;
    for (const auto& p : e["res"]) res.emplace_back(p[0].get<double>(), p[1].get<double>());
    r.own = render_end(e["load"].get<double>(), muts, e["last"].get<double>(), res);
  } catch (const browser::Expired&) {
    // An expired deadline must end the whole page. Other failures here cost no more than this one
    // measurement.
    throw;
  } catch (const std::exception&) {
    r.own.reset();
  }
}

co::Task<void> read_asks(AsyncPage& page, PageRun& r) {
  try {
    Json a = co_await page.eval("window.__zeltoAsk || []");
    std::vector<std::string> seen;
    for (const auto& x : a) {
      // The list lives in the page's window, where the page's own scripts can change it, so
      // entries that are not strings are passed over. Repeats are dropped in order of first ask:
      // geolocation, notifications, geolocation gives "geolocation,notifications".
      if (!x.is_string()) continue;
      std::string s = x.get<std::string>();
      if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    }
    std::string joined;
    for (const auto& s : seen) joined += (joined.empty() ? "" : ",") + s;
    r.asks = joined;
  } catch (const browser::Expired&) {
    throw;
  } catch (const std::exception&) {
    r.asks.clear();
  }
}

// Steps 9 to 22, under the page deadline.
co::Task<void> guarded(Job& job, AsyncPage& page, PageRun& r) {
  Json go = Json::object();
  go["url"] = r.url;
  go["timeout_s"] = job.timeout;
  go["cap_s"] = 300;
  co_await page.call("goto_watch", go, 305);
  r.where = "waiting for the page to settle";
  try {
    Json idle = Json::object();
    idle["state"] = "networkidle";
    idle["timeout_ms"] = std::min(IDLE_S, job.timeout) * 1000;
    co_await page.call("wait_load", idle, std::min(IDLE_S, job.timeout) + 5);
  } catch (const browser::Expired&) {
    throw;
  } catch (const std::exception&) {
    // A page that does not go idle is still rendered. The mode records the weaker wait, and
    // settle() adds its suffix to it, as in "load+quiet(700 ms)".
    r.mode = "load";
  }
  // Settling comes before the reads below, because a navigation during it replaces the document
  // they read from.
  co_await settle(job, page, r);
  co_await read_own_end(page, r);
  r.where = "reading the rendered HTML";
  r.body = (co_await page.call("content", Json::object(), PAGE_S)).get<std::string>();
  Json marked = Json::object();
  marked["mark"] = true;
  r.seen = co_await page.call("render_state", marked, 30);
  r.final_url = r.url;
  // With no more than one entry in nav, the requested address stands as the final one and no
  // further call is made.
  if (r.seen["nav"].size() > 1)
    r.final_url = (co_await page.call("page_url", Json::object(), 30)).get<std::string>();
  co_await read_asks(page, r);
  for (const auto& c : r.seen["cookies"]) {
    // One matching value is enough to list the host, hence the break.
    for (const auto& v : c[1]) {
      if (v.is_string() && third_party_cookie(v.get<std::string>())) {
        r.cookie_hosts.push_back(c[0].get<std::string>());
        break;
      }
    }
  }
  if (!r.own) {
    // Without the page's own end, the time runs up to this point and so includes the settle wait
    // and the reads above.
    r.ms_render = static_cast<long long>((job.loop.now() - r.t0) * 1000);
  } else {
    std::vector<std::pair<double, double>> held;
    for (const auto& h : r.seen["held"]) held.emplace_back(h[0].get<double>(), h[1].get<double>());
    // Time during which requests were held is taken off. The end is in ms and the held spans in
    // seconds: an end of 2400 with 0.5 s held gives 1900. The result is kept from going below
    // zero.
    double v = *r.own - 1000 * held_within(held, r.t0, r.t0 + *r.own / 1000);
    r.ms_render = std::max(0LL, static_cast<long long>(v));
  }
  // Taken before the audit, so that requests made during it do not enter a rendered page's row.
  r.counts_render = counts_of(r.seen["counts"]);
  if (job.audit) {
    r.where = "audit";
    // The audit gets a deadline of its own in place of what is left of the page's.
    page.set_deadline(job.loop.now() + AUDIT_S);
    Json rec = co_await audit::audit_page(page, job.axe.value_or(""));
    r.report = audit::dumps(rec);
  }
}

void fail(PageRun& r, std::exception_ptr e) {
  auto [kind, text] = failure_of(e);
  // Once the HTML has been read, a failed audit does not undo the render: the state stays
  // "rendered" and the report holds an error record.
  if (r.where == "audit" && !r.body.empty()) {
    Json rec = Json::object();
    rec["v"] = 1;
    rec["error"] = "the page audit did not finish in " + std::to_string(AUDIT_S) + " s";
    r.report = audit::dumps(rec);
    return;
  }
  // Either the kind or the text can mark a timeout. An expired deadline arrives as "TimeoutError"
  // with no text, so it becomes "render_timeout" with the step in brackets.
  bool timeout =
      kind.find("Timeout") != std::string::npos || lower(text).find("timeout") != std::string::npos;
  r.state = timeout ? "render_timeout" : "render_error";
  if (text.empty()) {
    r.mode += ": " + kind + ": the page did not finish in " + std::to_string(PAGE_S) + " s (" +
              r.where + ")";
  } else {
    r.mode += ": " + kind + ": " + text.substr(0, 120);
  }
}

std::string ext_json(const Json& ext) {
  Json out = Json::array();
  std::set<std::string> seen;
  if (ext.is_array()) {
    for (const auto& e : ext) {
      // Entries count as equal when their serialized forms are; the first of each is kept, in
      // order. Input that is not an array gives an empty one.
      std::string key = e.dump();
      if (seen.insert(key).second) out.push_back(e);
    }
  }
  return zelto::dumps(out);
}

std::string joined_once(const std::vector<std::string>& items) {
  std::vector<std::string> seen;
  for (const auto& s : items)
    if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
  std::string out;
  for (const auto& s : seen) out += (out.empty() ? "" : ",") + s;
  return out;
}

void write_rows(Job& job, const PageRun& r, long long ms, const Counts& c, const Json& ext) {
  // Without HTML the body is stored as null and the hash as an empty string. The hash is of the
  // uncompressed HTML, so it does not depend on the compression level.
  sql::Value body = nullptr;
  std::string hash;
  if (!r.body.empty()) {
    hash = sha1_hex(r.body);
    // ZSTD_compressBound gives the largest size the output can need; the buffer is cut to the real
    // size afterwards.
    std::string out(ZSTD_compressBound(r.body.size()), '\0');
    std::size_t n =
        ZSTD_compressCCtx(job.cctx, out.data(), out.size(), r.body.data(), r.body.size(), 10);
    if (ZSTD_isError(n)) throw Error("The rendered HTML of " + r.url + " could not be compressed.");
    out.resize(n);
    body = sql::Blob{std::move(out)};
  }
  job.db.execute(
      "INSERT OR REPLACE INTO rendered(url, state, wait_mode, ms, console_errors, "
      "same_host_requests, third_party_requests, blocked_requests, body_hash, body, rendered_at, "
      "final_url, asks, cookie_hosts, audit, ext_resources) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {r.url, r.state, r.mode, ms, c.console, c.same, c.third, c.blocked, hash, body, now(),
       r.final_url, r.asks, joined_once(r.cookie_hosts),
       r.report ? sql::Value(*r.report) : sql::Value(nullptr), ext_json(ext)});
  // For a failed page the mode carries the failure text, so it serves as the reason.
  std::string reason = r.state == "rendered" ? std::to_string(ms) + " ms" : r.mode;
  job.db.execute("INSERT INTO ledger_events VALUES(?,?,?,?)", {now(), r.url, r.state, reason});
}

}  // namespace

co::Task<std::string> render_one(Job& job, std::string url) {
  Json open = Json::object();
  open["context"] = job.context;
  if (job.page_rules) open["render"] = *job.page_rules;
  // Failures up to the init script are thrown to the caller and leave no row. From the guarded
  // part on, a page failure becomes a state and the rows are still written.
  browser::Reply opened = co_await browser::request(job.child, job.loop, "page_open", open, NEW_S);
  if (!opened.ok) {
    throw browser::BrowserError(
        opened.kind,
        opened.message.empty() ? "A new page did not open within " + std::to_string(NEW_S) + " s."
                               : opened.message,
        opened.name.empty() ? "TimeoutError" : opened.name);
  }
  AsyncPage page(job.child, job.loop, opened.value["page"].get<std::string>());
  Json init = Json::object();
  init["script"] = ASK_SCRIPT;
  // This must precede the navigation, since asks and document changes are recorded only from the
  // moment the script runs.
  co_await page.call("init_script", init, NEW_S);

  PageRun r;
  r.url = url;
  r.t0 = job.loop.now();
  page.set_deadline(r.t0 + PAGE_S);
  std::exception_ptr failed;
  try {
    co_await guarded(job, page, r);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) fail(r, failed);
  // The page's deadline is lifted so that a spent one does not stop the last report and the close.
  page.set_deadline(0);

  long long ms =
      r.state == "rendered" ? r.ms_render : static_cast<long long>((job.loop.now() - r.t0) * 1000);
  // If the last report cannot be read, the one from guarded() is used, or an empty object if the
  // page never got that far.
  Json last = r.seen;
  try {
    last = co_await page.call("render_state", Json::object(), 10, false);
  } catch (const std::exception&) {
  }
  try {
    co_await page.call("page_close", Json::object(), CLOSE_S, false);
  } catch (const std::exception&) {
  }
  Counts c = r.state == "rendered" ? r.counts_render : counts_of(last.value("counts", Json()));
  write_rows(job, r, ms, c, last.value("ext", Json::array()));
  co_return r.state;
}

}  // namespace zelto::render
