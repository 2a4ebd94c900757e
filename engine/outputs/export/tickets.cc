// The tickets as the work tools take them: read back from the run's tickets
// folder (retired checks left out, each ticket's full URL list attached),
// sorted into Must Fix and Review, and their descriptions as plain text,
// Markdown or HTML. A bold marker is one asterisk no asterisk touches, then
// characters that are neither asterisks nor line feeds, then one more:
// "*Done when:*" is a marker, "**x**" is none.
#include "core/files.h"
#include "core/text.h"
#include "crawl/templates/templates.h"
#include "export.h"
#include "folders/check_library/check_library.h"

namespace zelto::xport {

namespace {

// Rewrites every bold marker of s with open + phrase + close.
std::string markers(std::string_view s, std::string_view open, std::string_view close) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    bool opens = s[i] == '*' && (i == 0 || s[i - 1] != '*') && i + 1 < s.size() &&
                 s[i + 1] != '*' && s[i + 1] != '\n';
    if (opens) {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != '*' && s[j] != '\n') ++j;
      bool closes = j < s.size() && s[j] == '*' && (j + 1 >= s.size() || s[j + 1] != '*');
      if (closes) {
        out += open;
        out.append(s.substr(i + 1, j - i - 1));
        out += close;
        i = j + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

// Lines as Python's str.splitlines over LF, CR LF and CR, each stripped.
std::vector<std::string> url_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find_first_of("\r\n", i);
    if (j == std::string::npos) {
      out.push_back(strip(std::string_view(text).substr(i)));
      break;
    }
    out.push_back(strip(std::string_view(text).substr(i, j - i)));
    i = j + (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n' ? 2 : 1);
  }
  return out;
}

}  // namespace

Json tickets_of(const fs::path& run, const library::Library& lib) {
  fs::path folder = run / "tickets";
  Json all = loads(read_file(folder / "tickets.json"));
  if (!all.is_array()) throw Error("The run's tickets.json is not a list of tickets.");
  Json out = Json::array();
  for (Json t : all) {
    auto check = t.find("check");
    if (check != t.end() && check->is_string() && lib.retired(check->get<std::string>())) continue;
    auto key = t.find("key");
    if (key == t.end() || !key->is_string()) throw Error("A ticket in tickets.json has no key.");
    fs::path list = folder / (templates::ticket_base(key->get<std::string>()) + ".urls.txt");
    Json urls = Json::array();
    if (fs::exists(list)) {
      for (std::string& u : url_lines(read_file(list))) urls.push_back(std::move(u));
    }
    t["url_list"] = std::move(urls);
    auto kind = t.find("kind");
    if (kind == t.end() || !kind->is_string() || kind->get<std::string>().empty())
      t["kind"] = "Fix";
    out.push_back(std::move(t));
  }
  return out;
}

bool fix(const Json& t) {
  const Json& kind = t.at("kind");
  return kind.is_string() && kind.get<std::string>() == "Fix";
}

std::string plain(std::string_view desc) {
  return markers(desc, "", "");
}

std::string markdown(std::string_view desc) {
  return markers(desc, "**", "**");
}

std::string html(std::string_view desc) {
  std::string escaped;
  for (char c : desc) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#x27;";
        break;
      default:
        escaped += c;
    }
  }
  std::string bold = markers(escaped, "<b>", "</b>");
  std::string out;
  for (char c : bold) {
    if (c == '\n') {
      out += "<br>";
    } else {
      out += c;
    }
  }
  return out;
}

std::string body(const Json& t, TextForm fmt, std::size_t most) {
  const Json& d = t.at("description");
  const Json& urls = t.at("url_list");
  std::string out = fmt(d.is_string() ? d.get<std::string>() : std::string());
  out += "\n\nAffected URLs (" + std::to_string(urls.size());
  if (urls.size() > most) out += ", the first " + std::to_string(most);
  out += "):\n";
  for (std::size_t i = 0; i < urls.size() && i < most; ++i) {
    if (i) out += "\n";
    out += urls[i].get<std::string>();
  }
  return out;
}

}  // namespace zelto::xport
