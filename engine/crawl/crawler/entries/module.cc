// The crawler module's identity, for the engine host's "-m" loader.
extern "C" const char* zelto_module_name() {
  return "zelto_crawl";
}
