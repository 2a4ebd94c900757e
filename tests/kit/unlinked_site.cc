/*
 * Sets up a small site on a fixture server, along with the lists of paths a crawl of it should
 * discover. The home page leads to the stylesheet, the alternates, /about and a redirect; the
 * stylesheet leads on to a second one, an image and a font. Addresses on the former host use the
 * same port under the name localhost, and the rewrite rule turns them into paths served here. The
 * two lists and serve_unlinked_site repeat the same paths, so a change to one usually needs a
 * change to the other.
 */
#include "unlinked_site.h"

namespace zelto::testkit {

namespace {

Answer typed(std::string body, std::string type) {
  Answer a = Answer::with_status(200, std::move(body));
  a.content_type = std::move(type);
  return a;
}

// Links /css/main.css from every page it builds, which is how a crawl comes to the stylesheets
// and, through them, the images and the font.
std::string page(const std::string& head, const std::string& body) {
  return "<!doctype html><html><head><title>Unlinked</title>"
         "<link rel=stylesheet href=\"/css/main.css\">" +
         head + "</head><body>" + body + "</body></html>";
}

}  // namespace

const std::vector<UnlinkedFile>& unlinked_files() {
  static const std::vector<UnlinkedFile> files = {
      {"/css/main.css", "the stylesheet every page links"},
      {"/css/extra.css", "an @import of the stylesheet"},
      {"/img/bg.png", "a url() of the stylesheet"},
      {"/fonts/body.woff2", "a @font-face src url() with a relative path"},
      {"/img/only-imported.jpg", "a url() of the imported stylesheet"},
      {"/de/", "an hreflang alternate of the home page"},
      {"/amp/", "the AMP alternate of the home page"},
      {"/fr/about", "an hreflang alternate of a page the home page links"},
  };
  return files;
}

// serve_unlinked_site loops over this list to serve the pages, but the addresses that lead to them
// are written out by hand there and in former_seed.
const std::vector<UnlinkedFile>& former_host_files() {
  static const std::vector<UnlinkedFile> files = {
      {"/moved/linked", "a link to the former host"},
      {"/moved/redirected", "a redirect to the former host"},
      {"/moved/alternate", "an hreflang alternate on the former host"},
      {"/moved/seeded", "a seed on the former host"},
      {"/moved/listed", "a sitemap entry on the former host"},
  };
  return files;
}

std::string former_origin(const FixtureServer& server) {
  return "http://localhost:" + std::to_string(server.port());
}

std::string former_host_rule(const FixtureServer& server) {
  return "^http://localhost:" + std::to_string(server.port()) + "/=>" + server.origin() + "/";
}

std::string former_seed(const FixtureServer& server) {
  return former_origin(server) + "/moved/seeded\n";
}

void serve_unlinked_site(FixtureServer& server) {
  const std::string former = former_origin(server);
  server.answer("/", Answer::html(page("<link rel=alternate hreflang=de href=\"/de/\">"
                                       "<link rel=amphtml href=\"/amp/\">"
                                       "<link rel=alternate hreflang=it href=\"" +
                                           former + "/moved/alternate\">",
                                       "<a href=\"/about\">About</a><a href=\"/go\">Go</a>"
                                       "<a href=\"" +
                                           former + "/moved/linked\">Moved</a>")));
  // This alternate can be found only after /about has been fetched, one step further from the home
  // page than /de/.
  server.answer("/about",
                Answer::html(page("<link rel=alternate hreflang=fr href=\"/fr/about\">", "")));
  server.answer("/go", Answer::redirect(former + "/moved/redirected", 301));
  // The three references are written differently: a quoted @import, a bare url() and a relative
  // url() in quotes. The relative one resolves against the stylesheet, not the page:
  // "../fonts/body.woff2" from /css/main.css is /fonts/body.woff2.
  server.answer("/css/main.css",
                typed("@import url(\"/css/extra.css\");\n"
                      "body { background: url(/img/bg.png) }\n"
                      "@font-face { font-family: B; src: url('../fonts/body.woff2') "
                      "format('woff2') }\n",
                      "text/css"));
  // Its image lies two stylesheets deep: main.css imports this file, and only this file names the
  // image.
  server.answer("/css/extra.css",
                typed(".hero { background-image: url(\"/img/only-imported.jpg\") }", "text/css"));
  server.answer("/img/bg.png", typed("png", "image/png"));
  server.answer("/img/only-imported.jpg", typed("jpg", "image/jpeg"));
  server.answer("/fonts/body.woff2", typed("woff2", "font/woff2"));
  for (const char* path : {"/de/", "/amp/", "/fr/about"})
    server.answer(path, Answer::html(page("", "")));
  // Served by path on this server, since that is where the rule sends the former host's addresses.
  for (const auto& f : former_host_files()) server.answer(f.path, Answer::html(page("", "")));
  server.answer("/robots.txt",
                typed("User-agent: *\nAllow: /\nSitemap: " + server.origin() + "/sitemap.xml\n",
                      "text/plain"));
  // The sitemap lists the former host's address alone, so /moved/listed is reached by rewriting a
  // sitemap entry.
  server.answer("/sitemap.xml",
                typed("<?xml version=\"1.0\"?><urlset "
                      "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url><loc>" +
                          former + "/moved/listed</loc></url></urlset>",
                      "application/xml"));
}

}  // namespace zelto::testkit
