# Embeds the shipped language files (UTF-8, as kept in lang/) in a C++ source, byte for byte; the program
# makes their stored form from them with its own conversion (settings/shipped_language.cpp).
# cmake -DOUTPUT=<file.cpp> "-DINPUTS=<a.txt>|<b.txt>" -P EmbedLanguage.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(source "// Generated from lang/ by cmake/EmbedLanguage.cmake at build time; edit the files in lang/ instead.\n")
string(APPEND source "#include \"settings/shipped_language.h\"\n\nnamespace pelrin {\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(input IN LISTS INPUTS)
  get_filename_component(name "${input}" NAME)
  file(READ "${input}" hex HEX)
  string(REGEX REPLACE "^efbbbf" "" hex "${hex}")
  # A file that does not start as a language file is a mistake in lang/, not something to ship.
  if(NOT hex MATCHES "^5b53657474696e675d(0d)?0a")
    message(FATAL_ERROR "${input}: the first line must be [Setting]")
  endif()
  # Every byte as an escape, one source line per line of the file.
  string(REGEX REPLACE "(..)" "\\\\x\\1" literal "${hex}")
  string(REPLACE "\\x0a" "\\x0a\"\n    \"" literal "${literal}")
  string(APPEND source "// ${name}\nconstexpr char kFile${index}[] =\n    \"${literal}\";\n\n")
  string(APPEND table "    {\"${name}\", std::string_view(kFile${index}, sizeof kFile${index} - 1)},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND source "constexpr ShippedLanguageFile kFiles[] = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND source "std::span<const ShippedLanguageFile> ShippedLanguageSources() { return kFiles; }\n\n}  // namespace pelrin\n")

# Rewrite only on change, so an unchanged language file does not rebuild the library.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
