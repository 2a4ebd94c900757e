# Every harness of tests/fuzz (<name>_fuzz.cc, seeds in corpus/<name>/) and
# the engine libraries it links: shared by the replays of `make test` and
# the fuzz build of scripts/test-fuzz.
set(ZELTO_FUZZ_HARNESSES robots sitemap extract normalize bodies report_tables report_csv
    report_xlsx report_cells logs share_file import_rows json link_header structured_data feeds
    bot_lists clarity microdata r2_listing page_heads
    service_answers source_pulls hreflang mcp_requests online_answers share_install
    css ai_answers backlink_answers market_answers local_answers sent_replies viewer_files
    export_server_replies)
set(ZELTO_FUZZ_LIBS_robots zelto_robots)
set(ZELTO_FUZZ_LIBS_sitemap zelto_crawl)
set(ZELTO_FUZZ_LIBS_extract zelto_crawl)
set(ZELTO_FUZZ_LIBS_normalize zelto_crawl)
set(ZELTO_FUZZ_LIBS_bodies zelto_bodies)
foreach(name report_tables report_csv report_xlsx report_cells)
  set(ZELTO_FUZZ_LIBS_${name} zelto_dataimport)
endforeach()
set(ZELTO_FUZZ_LIBS_logs zelto_logformats)
set(ZELTO_FUZZ_LIBS_share_file zelto_share)
set(ZELTO_FUZZ_LIBS_import_rows zelto_import)
set(ZELTO_FUZZ_LIBS_json zelto_core)
set(ZELTO_FUZZ_LIBS_link_header zelto_core)
set(ZELTO_FUZZ_LIBS_structured_data checks_schema_markup)
set(ZELTO_FUZZ_LIBS_feeds zelto_feed zelto_news)
set(ZELTO_FUZZ_LIBS_bot_lists zelto_ranges)
set(ZELTO_FUZZ_LIBS_clarity zelto_clarity)
set(ZELTO_FUZZ_LIBS_microdata checks_schema_markup zelto_crawl)
set(ZELTO_FUZZ_LIBS_r2_listing zelto_cloudflare)
set(ZELTO_FUZZ_LIBS_page_heads zelto_stored_crawl zelto_crawl)
set(ZELTO_FUZZ_LIBS_service_answers zelto_dataforseo zelto_calls)
set(ZELTO_FUZZ_LIBS_source_pulls zelto_gsc zelto_ga4 zelto_bing zelto_lighthouse zelto_calls)
set(ZELTO_FUZZ_LIBS_hreflang checks_hreflang zelto_crawl)
set(ZELTO_FUZZ_LIBS_mcp_requests zelto_mcp)
set(ZELTO_FUZZ_LIBS_online_answers zelto_online_sync PkgConfig::HTTPLIB)
set(ZELTO_FUZZ_LIBS_share_install zelto_share PkgConfig::ZSTD)
set(ZELTO_FUZZ_LIBS_css zelto_crawl)
set(ZELTO_FUZZ_LIBS_ai_answers zelto_reader PkgConfig::HTTPLIB)
set(ZELTO_FUZZ_LIBS_backlink_answers zelto_backlinks PkgConfig::HTTPLIB)
set(ZELTO_FUZZ_LIBS_market_answers zelto_market zelto_calls)
set(ZELTO_FUZZ_LIBS_local_answers zelto_local zelto_calls)
set(ZELTO_FUZZ_LIBS_sent_replies zelto_send zelto_chat zelto_export zelto_google PkgConfig::HTTPLIB)
set(ZELTO_FUZZ_LIBS_viewer_files zelto_pack)
set(ZELTO_FUZZ_LIBS_export_server_replies zelto_export)
