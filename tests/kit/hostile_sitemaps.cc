/*
 * Keeps sitemap texts with a cut mark written into them, and turns one into the bytes to serve
 * plus the offset of the cut. Keeping the mark inside the text spares each row a hand-counted
 * offset, which would also change with the length of the serving origin.
 */
#include "hostile_sitemaps.h"

namespace zelto::testkit {

namespace {

constexpr const char* kXml = "application/xml";
constexpr const char* kText = "text/plain";
constexpr const char* kNs = " xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"";

std::string urlset(const std::string& inner) {
  return std::string("<?xml version=\"1.0\"?><urlset") + kNs + ">" + inner + "</urlset>";
}

}  // namespace

const std::vector<CutSitemap>& cut_sitemaps() {
  // An entry counts as kept only when it is complete before the mark. In the second row the
  // address /2 is whole but its closing tag is cut, so just /1 stays; in the text list, /3|4 would
  // otherwise be read as the wrong address /3.
  static const std::vector<CutSitemap> cases = {
      {urlset("<url><loc>{o}/delete-account-confirmed</loc></url><url><loc>{o}|/kept</loc></url>"),
       kXml,
       {"/delete-account-confirmed"},
       "cut right after the next entry's host and port"},
      {urlset("<url><loc>{o}/1</loc></url><url><loc>{o}/2</loc></ur|l>"),
       kXml,
       {"/1"},
       "cut inside the closing tag of an entry whose address is whole"},
      {urlset("<url><loc>{o}/1</loc></url><url><loc>{o}/2</loc></url></urls|"),
       kXml,
       {"/1", "/2"},
       "cut after the last entry"},
      {urlset("<url><loc>{o}/1</loc><lastmod>2026-0|1-01</lastmod></url>"),
       kXml,
       {},
       "the only entry was cut in its lastmod"},
      {"<?xml version=\"1.0\"?><sm:urlset xmlns:sm=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
       "<sm:url><sm:loc>{o}/1</sm:loc></sm:url><sm:url><sm:loc>{o}/2|</sm:loc></sm:url>"
       "</sm:urlset>",
       kXml,
       {"/1"},
       "prefixed element names"},
      {"<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><link "
       "href=\"{o}/1\"/></entry><entry><link href=\"{o}/2|3\"/></entry></feed>",
       kXml,
       {"/1"},
       "an Atom feed cut inside an entry's link"},
      {"{o}/1\n{o}/2\n{o}/3|4\n", kText, {"/1", "/2"}, "a text list ends at its last line break"},
      {"{o}/1|/more\n", kText, {}, "a text list of one cut line keeps nothing"},
  };
  return cases;
}

ServedCut served_cut(const CutSitemap& c, const std::string& origin) {
  // The cap stays npos when the text has no mark.
  ServedCut out{"", std::string::npos};
  for (std::size_t i = 0; i < c.body.size();) {
    if (c.body.compare(i, 3, "{o}") == 0) {
      out.body += origin;
      i += 3;
    } else if (c.body[i] == '|') {
      out.cap = out.body.size();
      ++i;
    } else {
      out.body += c.body[i++];
    }
  }
  return out;
}

}  // namespace zelto::testkit
