# Every outside library the project links, found once here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# xxHash is used from its header alone (XXH_INLINE_ALL); checked here so a
# missing package is named at configure time.
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
pkg_check_modules(PSL REQUIRED IMPORTED_TARGET libpsl)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(XLSXWRITER IMPORTED_TARGET xlsxwriter)
pkg_check_modules(LIBZIP IMPORTED_TARGET libzip)
pkg_check_modules(LIBSSH2 REQUIRED IMPORTED_TARGET libssh2)
# Debian builds cpp-httplib as a library: link it and take its definitions
# (the class layouts depend on them). Used by the test server and zelto-serve.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_path(DATE_TZ_INCLUDE date/tz.h REQUIRED)
find_library(DATE_TZ_LIBRARY NAMES date-tz REQUIRED)
add_library(zelto_date_tz INTERFACE)
target_include_directories(zelto_date_tz INTERFACE "${DATE_TZ_INCLUDE}")
target_link_libraries(zelto_date_tz INTERFACE "${DATE_TZ_LIBRARY}")
target_compile_definitions(zelto_date_tz INTERFACE USE_OS_TZDB=1)
# The engine host's allocator: under glibc's, each allocation of a crawl's
# page trees costs more as the heap grows. Sanitizer and fuzz builds keep
# the allocator their runtime brings.
if(NOT ZELTO_SANITIZE AND NOT ZELTO_FUZZ)
  find_package(mimalloc 2 CONFIG REQUIRED)
endif()

if(ZELTO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_path(HTTPLIB_INCLUDE httplib.h REQUIRED)
endif()
if(ZELTO_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
