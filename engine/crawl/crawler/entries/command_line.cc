// The crawl module's own command line:
//   bridge -m zelto_crawl START OUT [options]
// It turns the options into the live crawl options and the arguments of one
// crawl, and runs it. Every progress line comes from the crawl; no RESULT
// line is written.
#include <cstdio>

#include "core/errors.h"
#include "core/json.h"
#include "core/options.h"
#include "core/text.h"
#include "crawl_job.h"
#include "driver/crawl.h"
#include "driver/options.h"
#include "sitemaps/url_list.h"
#include "store/safe_out.h"

namespace zelto::crawl {

namespace {

// Declares every word the command line takes; crawl_args and option_args read the values back.
// Names are declared with dashes and read with underscores, so "--from-sitemaps" becomes
// from_sitemaps. An option that crawl_args reads with maybe(), such as --max or --compare, is
// declared without a default so that "not given" can be told from a value.
OptionParser crawl_parser() {
  const OptionSpec number{.type = OptionType::Int};
  const OptionSpec repeat{.repeat = true};
  OptionParser p("zelto_crawl", "Crawl a website into a run folder.");
  p.positional("start", "the start address");
  p.positional("out", "the run folder");
  p.option("--rps", "", {.default_value = "3", .type = OptionType::Float});
  p.option("--max", "", number);
  p.option("--sample", "N pages of each page group instead of the whole site (T26)",
           {.default_value = "0", .type = OptionType::Int});
  p.option("--sections", "folders to crawl, comma separated, for example /blog/,/products/ (T27)");
  p.flag("--resume", "");
  p.flag("--rest",
         "with --resume: a sample crawl fetches the URLs its sample left out and goes on as a "
         "crawl of the whole site");
  p.option("--list", "watch mode: a file of URLs to fetch, no discovery");
  p.flag("--list-title", "the first line of the --list file is a title, not an address");
  p.flag("--seeds-title", "the first line of the --seeds file is a title");
  p.option("--include",
           "crawl only pages whose address matches this pattern (a regular expression; repeat "
           "for more)",
           repeat);
  p.option("--exclude", "never crawl addresses that match this pattern (repeat for more)", repeat);
  p.option("--sitemap",
           "an XML sitemap to read besides the ones robots.txt declares (repeat for more)", repeat);
  p.option("--sitemap-fallback",
           "a path tried after /sitemap_index.xml and /sitemap.xml when robots.txt names no XML "
           "Sitemap (repeat for more; D350)",
           repeat);
  p.option("--skip-link-positions",
           "links in these positions are recorded, not followed: menu, footer, filters (comma "
           "separated)",
           {.default_value = ""});
  p.option("--max-depth", "clicks from the start page at most (0: no limit)",
           {.default_value = "0", .type = OptionType::Int});
  p.option("--skip", "kinds of files not fetched, comma-separated: images,css,js,pdf",
           {.default_value = ""});
  // The empty default is also listed as a choice, since it means "not given": a resume can then
  // keep the stored order, while an explicit "pages" overrides it.
  p.option("--order",
           "pages: the HTML pages first, then the resources they use (the default); depth: both "
           "together, nearest the start URL first. A resume keeps the crawl's own",
           {.default_value = "", .choices = {"pages", "depth", ""}});
  p.flag("--drop-params", "leave the ?query out of page addresses");
  p.flag("--follow-nofollow", "follow rel=nofollow links too");
  p.option("--rewrite",
           "rewrite page addresses: PATTERN=>REPLACEMENT (a regular expression; repeat for more)",
           repeat);
  p.flag("--lowercase", "lowercase page addresses");
  p.option("--max-url-length", "leave out addresses longer than this (0: no limit)",
           {.default_value = "0", .type = OptionType::Int});
  p.option("--max-query", "leave out addresses with more ?parameters than this (0: no limit)",
           {.default_value = "0", .type = OptionType::Int});
  p.option("--max-per-folder", "at most this many pages under each first folder (0: no limit)",
           {.default_value = "0", .type = OptionType::Int});
  p.option("--changed",
           "with --resume: a key of the stored crawl options this run sets, even to its default "
           "(repeat for more)",
           repeat);
  p.flag("--no-discover",
         "with --resume: fetch the queued URLs only, queue nothing new (a re-fetch)");
  p.option(
      "--compare",
      "an earlier crawl of the same site: each URL is compared with it as it is fetched (T18)");
  p.flag("--external",
         "also ask each linked address on other sites once, for the broken and redirected "
         "external link checks");
  p.option("--agent",
           "the user agent: zeltobot (default), chrome, safari, chrome-phone, googlebot, bingbot "
           "or custom (zelto_access)",
           {.default_value = "zeltobot"});
  p.option("--ua", "the text of a custom user agent (with --agent custom)", {.default_value = ""});
  p.flag("--chrome",
         "Fetch with Chrome: every page asked by the Chrome on this computer, and rendered");
  p.flag("--from-sitemaps", "add the URLs of the site's XML sitemaps to the queue");
  p.option("--seeds", "a file of URLs of this site to add to the queue");
  return p;
}

// Splits at commas, strips each part and drops the blank ones: "/blog/, ,/products/" gives
// "/blog/" and "/products/", and a text of commas alone gives an empty list.
std::vector<std::string> section_list(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    auto comma = text.find(',', from);
    // With no comma left, the length is npos and substr takes the rest of the text, so the last
    // part needs no separate step.
    std::string part = strip(text.substr(from, comma == std::string::npos ? comma : comma - from));
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

// Fills OPTS and the crawl's arguments from parsed words.
CrawlArgs crawl_args(const Options& o) {
  // Runs before anything else is read because the options are process-wide: a pattern that does
  // not compile throws here and leaves them as they were. A failure further down, such as an
  // address list that cannot be read, comes after they have been replaced.
  set_options(option_args(o));  // PatternError: status 1 with its sentence

  CrawlArgs a;
  a.start = o.get("start");
  a.out = o.get("out");
  a.rps = o.get_float("rps", 3);
  // Without --max the field keeps the default it has in CrawlArgs.
  if (auto m = o.maybe("max")) a.max_pages = std::stoll(*m);
  a.resume = o.flag("resume");
  // --rest counts only together with --resume; on a fresh crawl it is dropped silently, and the
  // test below then lets --sample through.
  a.rest = a.resume && o.flag("rest");
  // An empty value counts as not given, so "--list" with an empty text does not switch the crawl
  // to watch mode. --sections and --seeds follow the same rule.
  if (auto list = o.maybe("list"); list && !list->empty())
    a.watch = list_urls(*list, o.flag("list_title"));
  a.compare = o.maybe("compare");
  a.sample = o.get_int("sample");
  // The two ask for opposite things, so the run is refused as a usage error, which zelto_crawl_job
  // reports with status 2. A fresh parser is built only to supply the usage text.
  if (a.rest && a.sample > 0)
    throw UsageError(
        "--rest fetches what a sample left out and goes on unsampled; leave --sample out",
        crawl_parser().usage());
  if (auto s = o.maybe("sections"); s && !s->empty()) a.sections = section_list(*s);
  a.external = o.flag("external");
  a.agent = o.get("agent", "zeltobot");
  a.custom_ua = o.get("ua");
  a.chrome = o.flag("chrome");
  a.from_sitemaps = o.flag("from_sitemaps");
  if (auto seeds = o.maybe("seeds"); seeds && !seeds->empty())
    a.seeds = list_urls(*seeds, o.flag("seeds_title"));
  return a;
}

// Everything crawl_args can refuse, without touching OPTS or any folder:
// the patterns and rewrite rules compile and the address lists open.
void check_args(const Options& o) {
  // The result is thrown away; the call is made for the exceptions it raises. set_options would
  // raise them too, but it would also replace the live options.
  options_from(option_args(o));
  // The lists are read and dropped. Whether the first line is a title makes no difference to
  // opening the file, so the title flags are not consulted.
  if (auto list = o.maybe("list"); list && !list->empty()) list_urls(*list, false);
  if (auto seeds = o.maybe("seeds"); seeds && !seeds->empty()) list_urls(*seeds, false);
}

// Entry for a run from the shell, called through run_main. Only a request for help is handled
// here, as a normal end with status 0; every other exception passes to the caller. What crawl
// returns is not used, as the progress lines have already told the user.
int crawl_main(int argc, char** argv) {
  install_safe_out();
  Options o;
  try {
    o = crawl_parser().parse(argc, argv);
  } catch (const HelpRequested& help) {
    safe_out().write(help.text());
    safe_out().flush();
    return 0;
  }
  crawl(crawl_args(o));
  return 0;
}

// Copies at most the size of the answer buffer less one byte and always ends it with a zero byte,
// so a longer text is cut. The text goes through "%s" because messages can hold percent signs from
// addresses or patterns.
void answer(ZeltoCrawlHooks* hooks, const std::string& text) {
  std::snprintf(hooks->answer, sizeof hooks->answer, "%s", text.c_str());
}

}  // namespace

}  // namespace zelto::crawl

// Runs one crawl for a host program and reports through the hooks. Status 0 puts a JSON object
// with fetched and stopped in the answer, 2 a usage error and 1 any other failure, each with its
// message. The standard exceptions are turned into these statuses here, because the caller is on
// the other side of a C interface.
extern "C" int zelto_crawl_job(int argc, char** argv, ZeltoCrawlHooks* hooks) {
  using namespace zelto::crawl;
  install_safe_out();
  try {
    zelto::Options o = crawl_parser().parse(argc, argv);
    CrawlArgs a = crawl_args(o);
    a.own_signals = false;
    a.render_pages = hooks->render_pages != 0;
    a.ignore_robots = hooks->ignore_robots != 0;
    // Copied into a string of the crawl's own; a null pointer leaves the field unset, which
    // differs from an empty draft.
    if (hooks->robots_draft) a.robots_draft = std::string(hooks->robots_draft);
    // The three callbacks keep the hooks pointer, not a copy, so the structure and its ctx must
    // stay valid until crawl returns. None tests its function pointer first, so the host has to
    // set all three.
    a.stop_asked = [hooks] { return hooks->stop_asked(hooks->ctx) != 0; };
    a.next_count = [hooks] { return hooks->next_count(hooks->ctx); };
    a.stop_words = [hooks] {
      // Zeroed first, so a hook that writes nothing gives an empty text. The hook is told the full
      // 256 bytes, which leaves room for 255 characters and the closing zero.
      char buf[256] = {0};
      hooks->stop_words(hooks->ctx, buf, sizeof buf);
      return std::string(buf);
    };
    CrawlEnd end = crawl(a);
    zelto::Json j = zelto::Json::object();
    j["fetched"] = end.fetched;
    j["stopped"] = end.stopped;
    answer(hooks, zelto::dumps(j));
    // A crawl that was stopped also ends with 0; the caller tells the two apart by the stopped
    // member.
    return 0;
  } catch (const zelto::UsageError& e) {
    // This handler stands before the general one so that wrong usage keeps its own status 2
    // instead of falling under 1.
    answer(hooks, std::string(e.what()));
    return 2;
  } catch (const std::exception& e) {
    answer(hooks, std::string(e.what()));
    return 1;
  }
}

// Tests a command line without starting a crawl. It goes through check_args, not crawl_args, so
// the process-wide options stay as they are and a host can call it before it commits to a run. The
// statuses match those of zelto_crawl_job.
extern "C" int zelto_crawl_check(int argc, char** argv, char* said, std::size_t size) {
  using namespace zelto::crawl;
  auto say = [&](const std::string& text) { std::snprintf(said, size, "%s", text.c_str()); };
  try {
    check_args(crawl_parser().parse(argc, argv));
    // Empties the caller's buffer, so text left from an earlier check is not taken for a message.
    say("");
    return 0;
  } catch (const zelto::UsageError& e) {
    say(e.what());
    return 2;
  } catch (const std::exception& e) {
    say(e.what());
    return 1;
  }
}

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_crawl", zelto::crawl::crawl_main, argc, argv);
}
