// The module's command line: "serve" (the default), "tools" and "call NAME",
// with "--runs DIR". tools and call print exactly one JSON line.
#include <cxxabi.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <typeinfo>

#include "core/options.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "internal_error.h"
#include "mcp.h"

namespace zelto::mcp {

namespace {

constexpr std::size_t INTERNAL_CAP = 800;

void print_line(const Json& value, bool ascii) {
  DumpOptions o;
  o.ensure_ascii = ascii;
  std::string line = dumps(value, o) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

fs::path module_folder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&module_folder), &info) && info.dli_fname) {
    return fs::absolute(fs::path(info.dli_fname)).parent_path();
  }
  return fs::current_path();
}

int call_mode(Context& ctx, const std::string& name) {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  try {
    Json args = loads(strip(input).empty() ? std::string("{}") : input);
    print_line({{"ok", true}, {"data", call_tool(ctx, name, args)}}, false);
  } catch (const ToolError& e) {
    print_line({{"ok", false}, {"kind", "tool"}, {"error", e.what()}}, true);
  } catch (const std::exception& e) {
    print_line({{"ok", false}, {"kind", "internal"}, {"error", internal_text(e)}}, true);
  }
  return 0;
}

int serve_mode(Context& ctx) {
  // Standard output carries protocol messages only: the protocol gets its own
  // copy of the descriptor and anything else printed goes to standard error.
  std::fflush(stdout);
  ::signal(SIGPIPE, SIG_IGN);  // a client that went away ends the server, not a signal
  int protocol = ::dup(1);
  ::dup2(2, 1);
  int status = serve(ctx, 0, protocol);
  ::close(protocol);
  return status;
}

int run(int argc, char** argv) {
  OptionParser p("zelto_mcp",
                 "The MCP server of Zelto: serve over stdio, print the tool table, or call one "
                 "tool with JSON arguments on standard input.");
  p.positional("mode", "serve, tools or call", true);
  p.positional("name", "the tool that call runs", true);
  p.option("--runs", "the runs folder to use instead of Zelto's own");
  Options o = p.parse(argc, argv);
  std::string mode = o.get("mode", "serve");
  if (mode != "serve" && mode != "tools" && mode != "call") {
    throw UsageError("The mode \"" + mode + "\" is not one of serve, tools or call.", p.usage());
  }
  std::optional<fs::path> runs;
  if (auto r = o.maybe("runs")) runs = fs::path(*r);
  Context ctx = make_context(runs);
  if (mode == "tools") {
    print_line(tool_table(), false);
    return 0;
  }
  if (mode == "call") return call_mode(ctx, o.get("name", ""));
  return serve_mode(ctx);
}

}  // namespace

std::string internal_text(const std::exception& e) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string type = status == 0 && demangled ? demangled : typeid(e).name();
  std::free(demangled);
  std::size_t colons = type.rfind("::");
  if (colons != std::string::npos) type.erase(0, colons + 2);
  std::u32string text = to_u32(type + ": " + e.what());
  return from_u32(text.substr(0, INTERNAL_CAP));
}

Context make_context(std::optional<fs::path> runs) {
  Context ctx;
  ctx.here = module_folder();
  // ZELTO_DATA as the caller set it: default_folders fills it in otherwise.
  const char* set = std::getenv("ZELTO_DATA");
  std::optional<fs::path> data;
  if (set && *set) data = fs::path(set);
  paths::Folders folders = paths::default_folders(ctx.here.string());
  ctx.runs = runs ? *runs : fs::path(folders.runs);
  // Another runs folder brings its own data folder, unless ZELTO_DATA names one.
  ctx.data = data ? *data : runs ? *runs / "_app" : fs::path(folders.data);
  // Every process this server starts sees the same folders.
  ::setenv("ZELTO_RUNS", fs::absolute(ctx.runs).c_str(), 1);
  ::setenv("ZELTO_DATA", fs::absolute(ctx.data).c_str(), 1);
  // The run log of every job this server starts names the assistant.
  ::setenv("ZELTO_STARTED_BY", "assistant", 1);
  return ctx;
}

}  // namespace zelto::mcp

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_mcp", zelto::mcp::run, argc, argv);
}
