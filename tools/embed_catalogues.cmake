# Writes OUTPUT, a C++ file holding the compiled catalogues MO_FILES (a
# comma-separated list of LANGUAGE=FILE.mo) as byte arrays, for builtInCatalogues().
# Run by the build with cmake -P after msgfmt has made the .mo files.
set(body "")
set(table "")
set(index 0)
string(REPLACE "," ";" mo_files "${MO_FILES}")
foreach(entry ${mo_files})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 language)
  list(GET parts 1 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "constexpr char kMo${index}[] = {${bytes}};\n")
  string(APPEND table "      {\"${language}\", std::string_view(kMo${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from po/*.po by tools/embed_catalogues.cmake: do not edit.\n"
  "#include \"platform/catalogue.hpp\"\n\n"
  "namespace cw {\nnamespace {\n${body}}  // namespace\n\n"
  "const std::vector<BuiltInCatalogue>& builtInCatalogues() {\n"
  "  static const std::vector<BuiltInCatalogue> catalogues = {\n${table}  };\n"
  "  return catalogues;\n}\n\n}  // namespace cw\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
