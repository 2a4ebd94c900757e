// imgsample get RUN: how many images the crawl's image sample keeps at each
// offered size, counted by the crawler module over the run's crawl.sqlite
// (the crawl may still be running: the store is read, never written).
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "crawl/crawler/entries/image_sample_entry.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace fs = std::filesystem;

std::string answer_imgsample(const Words& args, const std::string&) {
  action_of("imgsample", args, {"get"});
  if (args.size() < 2) {
    throw UsageError("The imgsample request needs the run folder name.",
                     "usage: bridge imgsample get RUN");
  }
  const std::string& run = args[1];
  fs::path db = paths::run_folder(engine_folders().runs, run) / "crawl.sqlite";
  if (run.empty() || run.starts_with(".") || !fs::is_regular_file(db)) {
    throw Error("There is no crawl \"" + run + "\" to count images in; open a stored crawl.");
  }
  auto count = module_entry_as<ZeltoImageSampleFn>("libzelto_crawl.so", "zelto_image_sample",
                                                   "crawler module", "image sample entry");
  std::unique_ptr<char, decltype(&std::free)> text(count(db.string().c_str()), &std::free);
  if (!text) throw Error("The image sample could not be counted: the engine ran out of memory.");
  Json out = try_parse_json(text.get());
  if (!out.is_object()) throw Error("The crawler module gave an unreadable image sample count.");
  return dumps(out);
}

}  // namespace zelto::bridge
