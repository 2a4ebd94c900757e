// "sharefile plan" (input {"runs", "hosts", "portfolio"}) answers what a
// share would hold; "sharefile look FILE" what a share file holds and where
// each of its crawls would land here. Both are answered by the share module.
#include "core/errors.h"
#include "core/json.h"
#include "frame/requests.h"
#include "share/share_files/share_files.h"

namespace zelto::bridge {

namespace {

std::vector<std::string> texts(const Json& in, const char* key) {
  std::vector<std::string> out;
  if (!in.contains(key) || in[key].is_null()) return out;
  if (!in[key].is_array()) throw UsageError(std::string("\"") + key + "\" is a list of texts.", "");
  for (const Json& v : in[key]) {
    if (!v.is_string()) throw UsageError(std::string("\"") + key + "\" is a list of texts.", "");
    out.push_back(v);
  }
  return out;
}

}  // namespace

std::string answer_sharefile(const Words& args, const std::string& input) {
  const std::string action = action_of("sharefile", args, {"plan", "look"});
  try {
    if (action == "look") {
      if (args.size() < 2 || args[1].empty())
        throw UsageError("The sharefile look request needs the path of a Zelto file.",
                         "usage: bridge sharefile look FILE");
      return dumps(share::look(args[1]));
    }
    const Json in = input.empty() ? Json::object() : loads(input);
    if (!in.is_object())
      throw UsageError(
          "The sharefile plan request takes a JSON object.",
          "usage: bridge sharefile plan < {\"runs\": [], \"hosts\": [], \"portfolio\": \"\"}");
    const std::string portfolio = in.contains("portfolio") && in["portfolio"].is_string()
                                      ? in["portfolio"].get<std::string>()
                                      : "";
    return dumps(share::plan(texts(in, "runs"), texts(in, "hosts"), portfolio));
  } catch (const share::Refusal& e) {
    throw Error(e.what());
  }
}

}  // namespace zelto::bridge
