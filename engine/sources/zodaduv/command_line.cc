// The SEO Gets client's command line: "tools", "call NAME [JSON]" or
// "test"; one record on standard output, a failure as {"ok": false, "error"}.
#include <cstdio>

#include "zodaduv.h"

namespace zelto::zodaduv {

namespace {

void print(const std::string& s) {
  std::string line = s + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// A missing key reads as null, so a listed tool keeps its name, description and input fields even
// when the server left one of them out.
Json member(const Json& o, const char* k) {
  auto v = o.find(k);
  return v == o.end() ? Json(nullptr) : *v;
}

}  // namespace

}  // namespace zelto::zodaduv

// Runs one mode per process. The exit code is 0 whenever a record was printed for a valid mode,
// also when that record says "ok": false, so a caller has to read "ok" to know the outcome. Bad
// usage gives 2, and an exception other than Fail gives 1 with its text on standard error.
extern "C" int zelto_main(int argc, char** argv) {
  using namespace zelto;
  using namespace zelto::zodaduv;
  std::vector<std::string> a(argv + 1, argv + argc);
  std::string mode = a.empty() ? "" : a[0];
  if (mode != "tools" && mode != "test" && !(mode == "call" && a.size() >= 2)) {
    print("usage: zelto_zodaduv, see its source");
    return 2;
  }
  try {
    if (mode == "tools") {
      Session s;
      s.open();
      Json list = Json::array();
      for (const Json& t : s.tools())
        list.push_back(Json{{"name", member(t, "name")},
                            {"description", member(t, "description")},
                            {"input", member(t, "inputSchema")}});
      print(dumps(Json{{"ok", true}, {"tools", list}}, {.indent = 1, .item_separator = ","}));
    } else if (mode == "call") {
      Session s;
      s.open();
      Json args = a.size() >= 3 ? loads(a[2]) : Json::object();
      Json r = s.call(a[1], args);
      Json out{{"ok", true}};
      // Session::call gives an object of text and data; copying its members makes one flat record
      // of ok, text and data.
      for (const auto& [k, v] : r.items()) out[k] = v;
      print(dumps(out));
    } else {
      print(dumps(test()));
    }
  } catch (const Fail& e) {
    print(dumps(Json{{"ok", false}, {"error", e.what()}}));
  } catch (const std::exception& e) {
    std::string line = std::string("zelto_zodaduv: ") + e.what() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
  }
  return 0;
}
