# Writes the page scripts (scripts/*.js) into one C++ source as text
# constants, so the library and the node tests use the same text.
#   cmake -DOUT=<file.cc> -DDIR=<scripts folder> -DNAMES=a,b -P embed_scripts.cmake
set(text "// Written by embed_scripts.cmake from scripts/*.js; do not edit.\n#include \"page_scripts.h\"\n\nnamespace zelto::audit::scripts {\n\n")
string(REPLACE "," ";" names "${NAMES}")
foreach(stem IN LISTS names)
  file(READ "${DIR}/${stem}.js" body)
  string(APPEND text "const std::string_view ${stem} = R\"ZLJS(${body})ZLJS\";\n\n")
endforeach()
string(APPEND text "}  // namespace zelto::audit::scripts\n")
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
