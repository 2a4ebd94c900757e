// The doctype check: a missing or misplaced doctype, or one that puts the
// page in quirks or limited-quirks mode by the HTML standard's rules for a
// DOCTYPE token in the initial insertion mode.
//
// Deliberate departures from the tokenizer: only the start of the doctype
// text must fit "doctype <name> [public "p" ["s"] | system "s"]", and a
// tail that does not fit (an unknown keyword, a missing or unterminated
// quote) is read as absent, so the page is judged by its name alone, where
// a browser would also set the force-quirks flag.
//
//   <!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">  quirks
//   ... the same with "http://www.w3.org/TR/html4/loose.dtd"          limited-quirks
#include "core/text.h"
#include "markup_outline.h"

namespace zelto::checks::markup_outline {

namespace {

const std::string QUIRKS_SYSTEM = "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";

const Regex DOCTYPE_TEXT(
    R"re(^doctype\s+(\S+)(?:\s+public\s+(?:"([^"]*)"|'([^']*)')(?:\s+(?:"([^"]*)"|'([^']*)'))?|\s+system\s+(?:"([^"]*)"|'([^']*)'))?)re",
    Regex::IGNORECASE);

bool starts_with_any(const std::string& s, const std::vector<std::string>& prefixes) {
  for (const auto& p : prefixes) {
    if (s.starts_with(p)) return true;
  }
  return false;
}

// The text of whichever of two alternative groups matched; nullopt when neither.
std::optional<std::string> either(const Match& m, std::size_t a, std::size_t b) {
  if (m.matched(a)) return m.group(a);
  if (m.matched(b)) return m.group(b);
  return std::nullopt;
}

}  // namespace

const std::vector<std::string> QUIRKS_PUBLIC = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};

const std::vector<std::string> LIMITED_PUBLIC = {"-//w3c//dtd xhtml 1.0 frameset//",
                                                 "-//w3c//dtd xhtml 1.0 transitional//"};

const std::vector<std::string> HTML401_LOOSE = {"-//w3c//dtd html 4.01 frameset//",
                                                "-//w3c//dtd html 4.01 transitional//"};

std::string doctype_mode(std::string_view dt) {
  if (dt.empty()) return "quirks";
  auto m = DOCTYPE_TEXT.search(strip(dt));
  if (!m || lower(m->group(1)) != "html") return "quirks";
  std::string pub = lower(either(*m, 2, 3).value_or(""));
  std::optional<std::string> sys1 = either(*m, 4, 5);
  std::string sys2 = either(*m, 6, 7).value_or("");
  std::string system = lower(sys1 && !sys1->empty() ? *sys1 : sys2);
  if (system == QUIRKS_SYSTEM || pub == "-//w3o//dtd w3 html strict 3.0//en//" ||
      pub == "-/w3c/dtd html 4.0 transitional/en" || pub == "html" ||
      starts_with_any(pub, QUIRKS_PUBLIC) || (!sys1 && starts_with_any(pub, HTML401_LOOSE))) {
    return "quirks";
  }
  if (starts_with_any(pub, LIMITED_PUBLIC) || (sys1 && starts_with_any(pub, HTML401_LOOSE))) {
    return "limited-quirks";
  }
  return "no-quirks";
}

Answer doctype(const std::string&, const Scan& s) {
  if (!s.doctype.empty() && s.first_thing != "doctype") {
    std::string x = s.first_thing == "text" ? "text" : "<" + s.first_thing + ">";
    return "doctype after " + x + ", which the browser ignores: quirks mode";
  }
  std::string mode = doctype_mode(s.doctype);
  if (mode == "no-quirks") return {};
  if (s.doctype.empty()) return "no doctype";
  std::u32string t = to_u32(s.doctype);
  std::string head =
      from_u32(std::u32string_view(t).substr(0, std::min<std::size_t>(60, t.size())));
  return "doctype puts the page in " + mode + " mode: <!" + head + ">";
}

}  // namespace zelto::checks::markup_outline
