/*
 * Pins the wording rules for evidence and notes through tables of input and expected text. The
 * general helpers come first: cutting text to one sentence, building a sentence from an AI
 * reader's reason and quote, and swapping terms. The later tests cover clean_evidence, whose
 * results show the same kinds of rewriting and which also takes a check id and the library, and
 * then the notes on how a check was read. Since the comparisons are exact, a change to one shared
 * phrase can break expectations in several tests.
 */
#include "core/text.h"
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

TEST(OneSentence, Examples) {
  // An end mark closes the sentence when white space or a line break follows it, so the point in
  // 1.2 does not, while "e.g. more" stops after "E.g.". Text with nothing but marks gives an empty
  // string, not a lone full stop.
  const std::pair<const char*, const char*> cases[] = {
      {"  first part.   second part ", "First part."},
      {"no end mark", "No end mark."},
      {" . . ", ""},
      {"", ""},
      {"e.g. more", "E.g."},
      {"Version 1.2 is old", "Version 1.2 is old."},
      {"what now? more", "What now?"},
      {"line one.\nline two", "Line one."},
      {"über alles", "Über alles."},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(one_sentence(text), want) << text;
}

TEST(OneSentence, LongSentencesAreCutAtASpace) {
  // The end mark counts: 219 characters and a full stop stay whole, 220 and one are cut.
  std::string exact(219, 'a');
  // The only space, so the cut one line further on must fall here: 100 characters stay and "..."
  // follows.
  exact[100] = ' ';
  EXPECT_EQ(one_sentence(exact), "A" + exact.substr(1) + ".");
  EXPECT_EQ(one_sentence(exact + "a"), "A" + exact.substr(1, 99) + "...");

  std::string words;
  while (words.size() < 300) words += "word, ";
  std::string cut = one_sentence(words);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  // At most 220 characters of text plus the three dots.
  EXPECT_LE(code_points(cut), 223u);
  EXPECT_EQ(cut.substr(cut.size() - 9), ", word...");  // the comma before the cut is dropped

  // The last space within the limit stands before the bracket, so the bracket goes with the cut
  // text and is not left open.
  std::string paren = std::string(210, 'x') + " (" + std::string(100, 'y');
  EXPECT_EQ(one_sentence(paren), "X" + std::string(209, 'x') + "...");

  // With no space to cut at, the text is cut hard after 220 characters.
  std::string solid(300, 'b');
  EXPECT_EQ(one_sentence(solid), "B" + std::string(219, 'b') + "...");

  // The letter takes two bytes in UTF-8, so 223 code points show that the limit counts characters
  // and not bytes.
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "é";
  EXPECT_EQ(code_points(one_sentence(wide)), 223u);
  EXPECT_EQ(one_sentence("abc def ghi", 5), "Abc...");
}

TEST(AiSentence, Examples) {
  const std::string fallback = "The AI reader suggests a person look at this HTML page.";
  // The longest quote that is still shown and the shortest that is dropped for its length.
  const std::string q90(90, 'q'), q91(91, 'q');
  struct Case {
    std::string why, quote, want;
  };
  // The quote goes in brackets before the full stop, with its spaces collapsed. It is dropped, and
  // the sentence kept, when it holds markup, starts with None, or already stands in the sentence
  // in other case, as "a guide" does in "a GUIDE". A reason that is unusable, such as a printed
  // list with a status, gives the fallback without any quote. The backslash and n in the last case
  // are two literal characters, and they are removed along with the part in braces.
  const Case cases[] = {
      {"too short", "x", fallback},
      {"['The page', 'repeats itself'] STATUS: None", "", fallback},
      {"The heading promises a guide.", "Prices from 10 euros",
       R"(The heading promises a guide ("Prices from 10 euros").)"},
      {"The heading promises a guide", q90, "The heading promises a guide (\"" + q90 + "\")."},
      {"The heading promises a guide", q91, "The heading promises a guide."},
      {"The heading promises a guide", "see <b>this</b>", "The heading promises a guide."},
      {"The heading promises a guide", "None of it", "The heading promises a guide."},
      {"The heading promises a GUIDE.", "a guide", "The heading promises a GUIDE."},
      {"The page {json} says\\n nothing new", "  spaced   out  ",
       R"(The page says nothing new ("spaced out").)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ai_sentence(c.why, c.quote), c.want) << c.why;
}

TEST(Lexicon, Examples) {
  // A plural after 1 becomes singular only when the 1 is the whole number, so "11 links" and "2.1
  // links" stay. The verb in "1 page redirects" must not lose its s, and with two words before
  // "broken links" the phrase is left alone. "answers" turns into "returns" before a status code
  // or a placeholder in braces.
  const std::pair<const char*, const char*> cases[] = {
      {"the server answers 404", "the server returns 404"},
      {"answers {404}", "returns {404}"},
      {"it answered 301 twice", "it returned 301 twice"},
      {"No answer from host; no answer at all", "No response from host; no response at all"},
      {"the answer to a request", "the response to a request"},
      {"1 broken links", "1 broken link"},
      {"1 links", "1 link"},
      {"11 links", "11 links"},
      {"2.1 links", "2.1 links"},
      {"1 page redirects to /a", "1 page redirects to /a"},
      {"1 redirects to /a", "1 redirects to /a"},
      {"1 very bad broken links", "1 very bad broken links"},
      {"axe-core color-contrast: Text lacks contrast", "Text lacks contrast"},
      {"runs axe-core", "runs accessibility rules"},
      {"on this Mac's disk, this Mac and the Mac's fan",
       "on this computer's disk, this computer and the computer's fan"},
      {"gets 500 and got 200", "receives 500 and received 200"},
      {"it passes a check", "it passes"},
      {"Zelto asked twice", "Zelto requested twice"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(lexicon(text), want) << text;
}

using CleanEvidence = SmallLibrary;

TEST_F(CleanEvidence, Examples) {
  struct Case {
    const char* cid;
    std::optional<std::string> text, want;
  };
  // Absent text stays absent and empty text stays empty. The first letter is raised for the guess
  // G1 and its alias G2 but not for P1. The model's preamble up to "proposes:" and the trailing
  // page count go by the text itself, since P1 loses them too.
  const Case cases[] = {
      {"P1", std::nullopt, std::nullopt},
      {"P1", "", ""},
      {"P1", "Near duplicate of /a (0.93 with /b)", "Near duplicate of /a (similarity 0.93)"},
      {"P1", "found 1 sections", "found 1 section"},
      {"G1", "page reads as thin", "Page reads as thin"},
      {"G2", "page reads as thin", "Page reads as thin"},
      {"P1", "page reads as thin", "page reads as thin"},
      {"G1", "1 page reads as thin", "1 page reads as thin"},
      {"P1",
       "the local model m1 on this computer proposes: The page repeats the title (\"Best shoes\"). "
       "read 12 pages (sample)",
       "The page repeats the title (\"Best shoes\")."},
      {"P1", "recorded answers (test) proposes: the intro is vague and generic",
       "The intro is vague and generic."},
      {"P1", "the server answers 404 on 1 broken links", "the server returns 404 on 1 broken link"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clean_evidence(c.cid, c.text, lib), c.want) << c.text.value_or("(absent)");
}

TEST(AiNote, Examples) {
  // The reader's name is taken from the brackets after "the AI reader", and the rest is kept with
  // its own brackets. Text without that opening is quoted after "From", and empty text gets a
  // general reader.
  const std::pair<const char*, const char*> cases[] = {
      {"the AI reader (the local model m1 on this computer), read 40 pages (the most linked first)",
       "Read by the local model m1 on this computer: read 40 pages (the most linked first). Each "
       "flag is a "
       "suggestion for a person to confirm."},
      {"the AI reader (the local model m1 on this Mac), read 1 pages",
       "Read by the local model m1 on this computer: read 1 page. Each flag is a suggestion for a "
       "person to "
       "confirm."},
      {"compared by embedding similarity",
       "From compared by embedding similarity. Each flag is a suggestion for a person to confirm."},
      {"", "Read by a local AI model. Each flag is a suggestion for a person to confirm."},
  };
  for (const auto& [needs, want] : cases) EXPECT_EQ(ai_note(needs), want) << needs;
  EXPECT_EQ(clean_needs("needs this Mac"), "needs this computer");
}

}  // namespace
}  // namespace zelto::library::test
