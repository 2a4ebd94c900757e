// Reading robots.txt line by line, apart from what is done with the lines:
// the matcher (Robots) and the indexation checks' lint both read a file
// through here, so they split it alike.
//
// Lines end at CR, LF or CR LF only (RFC 9309 §2.2; a form feed or U+2028 is
// part of a line), after leading byte order marks are dropped. A line's
// comment, from its first "#", is removed and the rest stripped; blank lines
// are passed over. A field is the text before the first ":", stripped and
// lower-cased; its value the text after, stripped. Line numbers count from 1.
//
//   User-agent: a      user_agent(1, "a")
//   Disallow: /x # no  disallow(2, "/x")
//   Crawl-delay: 5     other(3, "crawl-delay", "5", "Crawl-delay: 5")
//   nonsense           other(4, "", "", "nonsense")
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto::robots {

class LineHandler {
 public:
  virtual ~LineHandler() = default;
  virtual void user_agent(int line, std::string_view value) = 0;
  virtual void allow(int line, std::string_view value) = 0;
  virtual void disallow(int line, std::string_view value) = 0;
  virtual void sitemap(int line, std::string_view value) = 0;
  // Any other line: a field of another name (crawl-delay, host…), or, with
  // an empty field, a line that is not field:value. `raw` is the line as
  // written.
  virtual void other(int line, std::string_view field, std::string_view value,
                     std::string_view raw) = 0;
};

void read_lines(std::string_view text, LineHandler& handler);

// A line that is not field:value but reads as one with its colon left out:
// exactly two words, the first a field the matcher knows (user-agent,
// allow, disallow, sitemap), as in "Disallow /private". Gives the field,
// lower-cased, and the value. RFC 9309 readers, the matcher among them,
// skip such a line; Google's parser reads it as the rule it looks like.
struct Colonless {
  std::string field;
  std::string value;
};
std::optional<Colonless> colonless(std::string_view raw);

}  // namespace zelto::robots
