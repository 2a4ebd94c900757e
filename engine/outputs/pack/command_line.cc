// The pack command line: `bridge -m zelto_pack RUN… [options]`. Packs one
// run (or bundles several), seals the gzip form under a fresh key, proves
// the seal opens, writes blob.bin and key.txt (or uploads and writes
// link.txt), and prints a summary as indented JSON.
//
// Departures kept on purpose: the upload token never travels in arguments
// or the environment (it comes from the secret store item
// "zelto-mirror-token", the online account, or standard input with
// `--token -`), key.txt and link.txt are
// readable by their owner only, and without --account a random id kept in the
// data folder stands in, so two computers never share blob ids.
#include <openssl/rand.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "core/digest.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/sibling_module.h"
#include "folders/paths/paths.h"
#include "folders/secrets/secrets.h"
#include "pack.h"

namespace zelto::pack {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view TOKEN_ITEM = "zelto-mirror-token";
constexpr std::string_view ACCOUNT_FILE = "mirror-account.txt";

OptionParser parser() {
  OptionParser p("zelto_pack", "Pack crawl runs into a sealed blob for the share mirror.");
  p.positional("runs", "run folders");
  p.allow_extra();
  p.option("--labels", "comma-separated labels, one per run, for a site bundle");
  p.option("--upload", "base address of the share mirror");
  p.option("--token",
           "\"-\" reads the upload token from standard input; otherwise the secret store's "
           "zelto-mirror-token is used, so the token never shows on a command line");
  p.option("--account", "the account the blob id is made for");
  p.option("--out", "output folder");
  p.flag("--plain", "also write pack.json.gz, the readable copy (never from the app)");
  return p;
}

std::string given(const Options& o, const std::string& k) {
  return o.get(k, "");
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  return round_half_even(s, 2);
}

fs::path normalised(const std::string& p) {
  fs::path n = fs::path(p).lexically_normal();
  return n.filename().empty() ? n.parent_path() : n;
}

std::vector<std::string> split_labels(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

std::int64_t list_size(const Json& pack, std::string_view k) {
  auto it = pack.find(k);
  return it != pack.end() && it->is_array() ? static_cast<std::int64_t>(it->size()) : 0;
}

}  // namespace

std::string account_id() {
  fs::path file = fs::path(paths::data_dir()) / ACCOUNT_FILE;
  std::string id;
  if (try_read_file(file, id)) {
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    if (!id.empty()) return id;
  }
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) {
    throw Error("The system's secure random source did not answer, so no account id was made.");
  }
  id = hex(std::string_view(reinterpret_cast<const char*>(raw), sizeof raw));
  fs::create_directories(file.parent_path());
  write_atomic(file, id + "\n", 0600);
  return id;
}

namespace {

// The upload token: standard input with "-", else the secret store.
std::optional<std::string> upload_token(const std::string& option) {
  if (option == "-") {
    std::string t;
    std::getline(std::cin, t);
    while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
    return t.empty() ? std::nullopt : std::optional<std::string>(t);
  }
  try {
    return secrets::secret_get(TOKEN_ITEM);
  } catch (const std::exception&) {
    return std::nullopt;  // a failing store counts as no token
  }
}

// The share service client's upload, loaded by name on first use.
const Upload& upload() {
  using UploadFn = const Upload* (*)();
  static const Upload* bound = [] {
    auto fn = reinterpret_cast<UploadFn>(sibling_symbol("zelto_mirror", "zelto_mirror_upload"));
    return fn ? fn() : nullptr;
  }();
  if (!bound) {
    throw Error(
        "The share service client (libzelto_mirror.so) cannot be loaded, so nothing was "
        "uploaded; reinstall Zelto.");
  }
  return *bound;
}

int run(int argc, char** argv) {
  OptionParser p = parser();
  Options o = p.parse(argc, argv);
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> runs{o.get("runs")};
  for (const auto& r : o.rest()) {
    if (r.rfind("--", 0) == 0) throw UsageError("unrecognized arguments: " + r, p.usage());
    runs.push_back(r);
  }
  std::string token_option = given(o, "token");
  if (!token_option.empty() && token_option != "-") {
    throw UsageError(
        "a token written on the command line shows to every user of this computer, so it is "
        "refused: give --token - and type it on standard input, or keep it in the secret store "
        "as zelto-mirror-token",
        p.usage());
  }

  Packed packed;
  fs::path out_dir;
  Json summary = Json::object();
  if (runs.size() < 2) {
    packed = pack(runs[0]);
    out_dir = given(o, "out").empty() ? fs::path(runs[0]) / "mirror" : fs::path(given(o, "out"));
    summary["crawl_id"] = packed.record["crawl_id"];
    summary["pages"] = list_size(packed.record, "pages");
    summary["findings"] = list_size(packed.record, "findings");
    summary["tickets"] = list_size(packed.record, "tickets");
  } else {
    std::vector<std::string> labels;
    if (!given(o, "labels").empty()) {
      labels = split_labels(given(o, "labels"));
    } else {
      for (const auto& r : runs) labels.push_back(normalised(r).filename().string());
    }
    packed = pack_site(runs, labels);
    out_dir = given(o, "out").empty() ? normalised(runs[0]).parent_path() /
                                            packed.record["crawl_id"].get<std::string>() / "mirror"
                                      : fs::path(given(o, "out"));
    const Json& crawls = packed.record["crawls"];
    std::int64_t pages = 0, findings = 0, tickets = 0;
    for (const auto& c : crawls) {
      pages += list_size(c, "pages");
      findings += list_size(c, "findings");
      tickets += list_size(c, "tickets");
    }
    summary["crawl_id"] = packed.record["crawl_id"];
    summary["crawls"] = crawls.size();
    summary["pages"] = pages;
    summary["findings"] = findings;
    summary["tickets"] = tickets;
  }
  fs::create_directories(out_dir);
  double pack_seconds = seconds_since(t0);

  Sealed sealed = lock(packed.gz);
  try {
    if (unlock(sealed.key, sealed.blob) != packed.json) return 1;
  } catch (const UnlockError&) {
    return 1;
  }
  fs::path plain = out_dir / "pack.json.gz";
  if (o.flag("plain")) {
    write_atomic(plain, packed.gz);
  } else {
    fs::remove(plain);
  }
  write_atomic(out_dir / "blob.bin", sealed.blob);
  std::string account = given(o, "account").empty() ? account_id() : given(o, "account");
  std::string bid = blob_id(account, packed.record["crawl_id"].get<std::string>());
  std::string key = key_text(sealed.key);
  summary["json_bytes"] = packed.json.size();
  summary["gzip_bytes"] = packed.gz.size();
  summary["blob_bytes"] = sealed.blob.size();
  summary["pack_seconds"] = pack_seconds;
  summary["blob_id"] = bid;

  if (!given(o, "upload").empty()) {
    // The token is read before the client is asked for, so standard input
    // is consumed whatever happens next.
    std::optional<std::string> typed;
    if (token_option == "-") typed = upload_token(token_option);
    std::string link = upload().send(given(o, "upload"), typed, bid, sealed.blob, key, out_dir);
    // The address carries the key: readable by its owner only, like key.txt.
    write_atomic(out_dir / "link.txt", link + "\n", 0600);
    summary["link"] = link;
  }
  write_atomic(out_dir / "key.txt", key + "\n", 0600);

  DumpOptions pretty;
  pretty.indent = 1;
  std::string text = dumps(summary, pretty) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::pack

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_pack", zelto::pack::run, argc, argv);
}
