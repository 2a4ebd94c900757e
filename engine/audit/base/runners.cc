#include "runners.h"

#include <algorithm>

#include "core/text.h"
#include "crawl/robots/robots.h"
#include "finding_log.h"
#include "streamed.h"

namespace zelto::checks {

namespace {

// The HTML pages a sample left out.
constexpr const char* SAMPLE_LEFT =
    "SELECT COUNT(*) FROM urls WHERE state='skipped' AND reason='sample' AND kind='html'";

constexpr std::string_view kDefaultBasis = "raw HTML";
constexpr std::string_view kHeadersBasis = "response headers";

// A check's counts and findings, the findings held small until the site
// stage, where they are written from the log without a copy.
class LoggedCheck : public Pending {
 public:
  LoggedCheck(std::string basis, Final counts = {}, FindingLog found = {})
      : basis_(std::move(basis)), result_(std::move(counts)), found_(std::move(found)) {}

  std::string basis() const override { return basis_; }
  void page(Crawl&, const std::string&) override {}

  // Whether the findings are still in the log (the outcome not worked out).
  bool unfinished() const { return !finished_; }
  // The counts, the findings left in the log in page order for each().
  Final finish_streamed(std::size_t& size) {
    finished_ = true;
    found_.order_by_page();
    size = found_.size();
    Final f = std::move(result_);
    f.needs = basis_;
    return f;
  }
  const FindingLog& log() const { return found_; }

 protected:
  Outcome finish() override {
    // done() calls this once and keeps what it gives.
    finished_ = true;
    Final f = std::move(result_);
    f.findings = found_.take();
    f.needs = basis_;
    // Findings in page order, whatever order the pages were visited in (the
    // page pass visits them in that order, so the sort is mostly skipped).
    auto by_url = [](const Finding& a, const Finding& b) { return a.url < b.url; };
    if (!std::is_sorted(f.findings.begin(), f.findings.end(), by_url)) {
      std::stable_sort(f.findings.begin(), f.findings.end(), by_url);
    }
    return f;
  }

  std::string basis_;
  Final result_;      // the counts
  FindingLog found_;  // the findings

 private:
  bool finished_ = false;
};

// A check over a list of pages: counts, findings, and how one page is judged.
class PageCheck : public LoggedCheck {
 public:
  using Judge = std::function<Answer(Crawl&, const std::string&)>;
  PageCheck(std::shared_ptr<const PageList> pages, std::string basis, Judge judge)
      : LoggedCheck(std::move(basis)), judge_(std::move(judge)) {
    set.share(std::move(pages));
  }

  void page(Crawl& c, const std::string& url) override {
    Answer a;
    try {
      a = judge_(c, url);
    } catch (const std::exception&) {
      a = Answer::cant();  // one failing page never ends the audit
    }
    switch (a.kind) {
      case Answer::Kind::cant:
        ++result_.not_checkable;
        result_.unread.push_back({url, Unread::UNREADABLE});
        break;
      case Answer::Kind::flag:
        ++result_.judged;
        found_.add(set.shared(), url, std::move(a.evidence), std::move(a.severity));
        break;
      case Answer::Kind::pass:
        ++result_.judged;
        break;
    }
  }

 private:
  Judge judge_;
};

}  // namespace

std::optional<StreamedFindings> stream_findings(Outcome& o) {
  auto* held = std::get_if<std::shared_ptr<Pending>>(&o);
  if (!held || !*held || held->use_count() != 1) return std::nullopt;
  auto check = std::dynamic_pointer_cast<LoggedCheck>(*held);
  if (!check || !check->unfinished()) return std::nullopt;
  o = Final{};
  StreamedFindings out;
  out.counts = check->finish_streamed(out.size);
  out.each = [check](const StreamedFindings::Fn& fn) { check->log().each(fn); };
  return out;
}

Outcome logged(Final counts, FindingLog found) {
  std::string basis = std::move(counts.needs);
  counts.findings.clear();
  return std::shared_ptr<Pending>(
      std::make_shared<LoggedCheck>(std::move(basis), std::move(counts), std::move(found)));
}

namespace {

Outcome run(Crawl& c, std::shared_ptr<PageCheck> check) {
  if (c.defer_or_run(check)) return std::shared_ptr<Pending>(check);
  return check->done();
}

std::string or_default(std::string basis, std::string_view fallback) {
  return basis.empty() ? std::string(fallback) : basis;
}

}  // namespace

namespace {

Outcome pages_check(Crawl& c, std::shared_ptr<const PageList> pages, DocPredicate fn,
                    PageOptions options) {
  bool fields = options.fields;
  auto judge = [fn = std::move(fn), fields](Crawl& cc, const std::string& u) -> Answer {
    auto d = cc.doc(u);
    if (!d && !fields) return Answer::cant();
    return fn(u, d.get());
  };
  return run(c, std::make_shared<PageCheck>(
                    std::move(pages), or_default(options.basis, kDefaultBasis), std::move(judge)));
}

Outcome scan_check(Crawl& c, std::shared_ptr<const PageList> pages, ScanPredicate fn,
                   std::string basis) {
  auto judge = [fn = std::move(fn)](Crawl& cc, const std::string& u) -> Answer {
    auto s = cc.scan(u);
    if (!s) return Answer::cant();
    return fn(u, *s);
  };
  return run(
      c, std::make_shared<PageCheck>(std::move(pages), or_default(std::move(basis), kDefaultBasis),
                                     std::move(judge)));
}

Outcome headers_check(Crawl& c, std::size_t n_pages,
                      const std::function<std::shared_ptr<const PageList>()>& pages,
                      UrlPredicate fn, std::string basis, bool body) {
  basis = or_default(std::move(basis), kHeadersBasis);
  if (!c.has_headers()) {
    return Final{{},
                 0,
                 static_cast<std::int64_t>(n_pages),
                 basis + " (this crawl kept no response headers)"};
  }
  auto judge = [fn = std::move(fn), body](Crawl& cc, const std::string& u) -> Answer {
    if (body && !cc.raw(u)) return Answer::cant();
    return fn(u);
  };
  return run(c, std::make_shared<PageCheck>(pages(), basis, std::move(judge)));
}

}  // namespace

Outcome check_pages(Crawl& c, const std::vector<std::string>& pages, DocPredicate fn,
                    PageOptions options) {
  return pages_check(c, c.page_set(pages), std::move(fn), std::move(options));
}

Outcome check_pages(Crawl& c, const PageList& pages, DocPredicate fn, PageOptions options) {
  return pages_check(c, c.page_set(pages), std::move(fn), std::move(options));
}

Outcome check_pages(Crawl& c, const std::vector<std::string>& pages, DocPredicate fn,
                    std::string basis) {
  return check_pages(c, pages, std::move(fn), PageOptions{std::move(basis), false});
}

Outcome check_pages(Crawl& c, const PageList& pages, DocPredicate fn, std::string basis) {
  return check_pages(c, pages, std::move(fn), PageOptions{std::move(basis), false});
}

Outcome check_scan(Crawl& c, const std::vector<std::string>& pages, ScanPredicate fn,
                   std::string basis) {
  return scan_check(c, c.page_set(pages), std::move(fn), std::move(basis));
}

Outcome check_scan(Crawl& c, const PageList& pages, ScanPredicate fn, std::string basis) {
  return scan_check(c, c.page_set(pages), std::move(fn), std::move(basis));
}

Outcome needs_headers(Crawl& c, const std::vector<std::string>& pages, UrlPredicate fn,
                      std::string basis, bool body) {
  return headers_check(
      c, pages.size(), [&] { return c.page_set(pages); }, std::move(fn), std::move(basis), body);
}

Outcome needs_headers(Crawl& c, const PageList& pages, UrlPredicate fn, std::string basis,
                      bool body) {
  return headers_check(
      c, pages.size(), [&] { return c.page_set(pages); }, std::move(fn), std::move(basis), body);
}

Final needs_links(Crawl& c, Final outcome) {
  if (c.has_links()) return outcome;
  Final f;
  f.not_checkable = std::max<std::int64_t>(1, outcome.judged + outcome.not_checkable);
  f.needs = outcome.needs + " (this crawl kept no links)";
  return f;
}

std::optional<std::string> partial_graph(Crawl& c) {
  if (!c.has_links()) return "this crawl kept no links";
  if (c.setting("mode") == "import") return "an imported crawl carries no full link graph";
  // A stop in a step after the fetch (its stage kept) left the graph the
  // fetch made whole; only a stop of the fetch itself cut it.
  if (!c.setting("stopped").empty() && c.setting("stopped_stage").empty())
    return "the crawl was stopped before it ended";
  if (c.has_table("urls")) {
    auto queued = c.db.scalar("SELECT COUNT(*) FROM urls WHERE state='queued'").as_int();
    if (queued > 0) {
      return "the crawl did not fetch " + std::to_string(queued) + " queued URL" +
             (queued == 1 ? "" : "s") + " (page limit)";
    }
    // A sample fetched a few pages of each group: the pages it left out may
    // be the ones that link to the pages it fetched. (Images a crawl chose
    // not to fetch are skipped with the same reason; they link to nothing.)
    auto left = c.db.scalar(SAMPLE_LEFT).as_int();
    if (left > 0) {
      return "the crawl was a sample: it left " + std::to_string(left) + " HTML page" +
             (left == 1 ? "" : "s") + " out";
    }
  }
  return unread_links(c);
}

bool read_as_page(Crawl& c, std::string_view url) {
  const Response* r = c.resp().get(url);
  return r && r->status && *r->status < 400;
}

std::optional<std::string> unread_links(Crawl& c) {
  const std::vector<std::string>& pages = c.last_links().unjudged;
  if (pages.empty()) return std::nullopt;
  std::string named = pages.front();
  if (pages.size() > 1)
    named +=
        " and " + std::to_string(pages.size() - 1) + " other page" + (pages.size() == 2 ? "" : "s");
  return "the crawl could not read " + named + " (the fetch failed) and no earlier crawl read " +
         (pages.size() == 1 ? "it" : "them") + ", so the pages linked from there cannot be judged";
}

bool robots_shut_out(Crawl& c) {
  const auto& rules = c.robots();
  std::string agent = c.setting("user_agent", "ZeltoBot");
  bool shut_out = rules.disallow_all;
  if (!shut_out && !c.start().empty()) {
    try {
      shut_out = !rules.allowed(c.start(), agent);
    } catch (const Error&) {
      shut_out = false;
    }
  }
  return shut_out && c.html().empty();
}

void robots_shut(Final& f) {
  if (f.judged > 0 || !f.findings.empty()) return;
  f.not_checkable = std::max<std::int64_t>(1, f.not_checkable);
  f.needs += " (robots.txt kept the crawler out, so no page was fetched)";
}

Results robots_not_checkable(Crawl& c, Results results) {
  if (!robots_shut_out(c)) return results;
  for (auto& [id, o] : results) {
    if (auto* f = std::get_if<Final>(&o)) robots_shut(*f);
  }
  return results;
}

}  // namespace zelto::checks
