/*
 * Renders one page with a browser, loop and database that the caller owns, and reports through a C
 * struct and a status. The entry point packs the render rules into a job, spawns one coroutine on
 * the caller's loop and runs that loop until the coroutine has ended. The page's state, or the
 * message of an exception the coroutine threw, is then copied into the struct.
 */
#include "render_in_crawl.h"

#include <zstd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "browser/client/client.h"
#include "browser/page_audit/page_audit.h"
#include "render.h"

namespace {

using namespace zelto;

// Text longer than 511 bytes is cut, and the result is still null-terminated.
void said(ZeltoRenderPage* p, const std::string& text) {
  std::snprintf(p->said, sizeof p->said, "%s", text.c_str());
}

// The address is taken by value so the coroutine has its own copy; job and state are references
// and must outlive it.
co::Task<void> render_into(render::Job& job, std::string url, std::string& state) {
  state = co_await render::render_one(job, std::move(url));
}

}  // namespace

extern "C" int zelto_render_page(ZeltoRenderPage* p) {
  // Made on the first call and reused for later pages; a ZSTD context must not be used by two
  // threads at once.
  static std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(),
                                                                   ZSTD_freeCCtx);
  static const std::optional<std::string> axe = audit::axe_source();
  auto& child = *static_cast<browser::Child*>(p->child);
  auto& loop = *static_cast<http::AsyncClient*>(p->loop);
  auto& db = *static_cast<sql::Db*>(p->db);
  Json rules = Json::object();
  rules["root_host"] = p->root_host;
  rules["trackers"] = Json::array();
  for (auto t : render::TRACKER_HOSTS) rules["trackers"].push_back(std::string(t));
  rules["headers"] = render::site_headers(p->root_host, p->url ? p->url : "");
  rules["rps"] = p->rps;
  rules["shared"] = true;
  render::Job job{child,        loop,       p->context, p->root_host,
                  p->timeout,   cctx.get(), db,         p->audit ? axe : std::nullopt,
                  p->audit != 0};
  job.page_rules = rules;
  // Only an attachment made here is undone, so a child the caller had already attached stays
  // attached.
  const bool was_attached = child.attached();
  if (!was_attached) child.attach(loop);
  bool done = false;
  std::exception_ptr failed;
  std::string state;
  co::spawn(render_into(job, p->url, state), [&](std::exception_ptr e) {
    failed = e;
    done = true;
  });
  // The coroutine and its callback refer to locals of this function, so it must not return before
  // done is set.
  loop.run_until([&] { return done; });
  if (!was_attached) child.detach();
  if (failed) {
    try {
      std::rethrow_exception(failed);
    } catch (const std::exception& e) {
      said(p, e.what());
    }
    return 1;
  }
  said(p, state);
  return 0;
}
