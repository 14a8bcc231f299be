# Writes the PEM bundle INPUT into OUTPUT as a C++ byte array.
file(READ ${INPUT} pem HEX)
string(LENGTH "${pem}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${pem}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <span>\n\nnamespace tidewell::platform {\nnamespace {\nconst unsigned char roots[] = {\n${bytes}\n};\n}\nstd::span<const unsigned char> embedded_root_certificates() { return {roots, ${size}}; }\n}\n")
