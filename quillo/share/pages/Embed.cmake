# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P Embed.cmake
# Writes the file's bytes as a std::string_view constant in quillo::share::pages.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp" "#include <string_view>\nnamespace quillo::share::pages {\nnamespace {\nconstexpr char ${SYMBOL}Data[] = {${bytes} 0};\n}\nextern const std::string_view ${SYMBOL}(${SYMBOL}Data, sizeof ${SYMBOL}Data - 1);\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
