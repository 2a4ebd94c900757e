// "ask --menu=LIST --question=TEXT" or "ask --menu=LIST --warm" (in either
// order): the window's question box, answered as one JSON record.
#include "core/errors.h"
#include "core/json.h"
#include "folders/secrets/secrets.h"
#include "frame/requests.h"
#include "front/ask/ask.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::bridge {

// Walks the words once, later repeats replacing earlier ones, and checks the list before the
// question, the stored key and the warm flag go to ask::ask.
std::string answer_ask(const Words& args, const std::string&) {
  const std::string usage = "usage: bridge ask --menu=LIST (--question=TEXT | --warm)";
  std::optional<std::string> menu;
  std::string question;
  bool warm = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes "--menu=X" or "--menu X". The second form moves i past the value, while a still names
    // the option word. An option that ends the words yields nothing, so it reaches the refusal
    // below.
    auto value = [&](const std::string& name) -> std::optional<std::string> {
      if (a.starts_with(name + "=")) return a.substr(name.size() + 1);
      if (a == name && i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (auto m = value("--menu")) {
      menu = *m;
    } else if (auto q = value("--question")) {
      question = *q;
    } else if (a == "--warm") {
      warm = true;
    } else {
      throw UsageError("The ask request does not take \"" + a + "\".", usage);
    }
  }
  // An optional tells a list that was not given from an empty one; "--menu=" passes here and is
  // left to the parser.
  if (!menu) throw UsageError("The ask request needs the window's list (--menu).", usage);
  Json items;
  try {
    items = loads(*menu);
  } catch (const Error&) {
    throw Error("The window's list for the question box is not JSON; ask again.");
  }
  if (!items.is_array())
    throw Error("The window's list for the question box is not a list; ask again.");
  return dumps(ask::ask(question, items, secrets::secret_get(reader::KEY_ITEM), warm));
}

}  // namespace zelto::bridge
