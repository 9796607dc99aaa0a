# Turns the assembled display routine and its label list into a C++ header.
#   cmake -DBINARY=show.bin -DLABELS=show.labels -DOUTPUT=Header.h -P EmbedProgram.cmake
file(READ "${BINARY}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
    message(FATAL_ERROR "${BINARY} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n        " bytes "${bytes}")

file(STRINGS "${LABELS}" lines)
set(constants "")
foreach(name load main show poll restore data)
    set(found "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^${name}[ \t]*= \\$([0-9a-fA-F]+)$")
            set(found "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(found STREQUAL "")
        message(FATAL_ERROR "label ${name} missing from ${LABELS}")
    endif()
    string(SUBSTRING "${name}" 0 1 first)
    string(TOUPPER "${first}" first)
    string(SUBSTRING "${name}" 1 -1 rest)
    string(APPEND constants "inline constexpr std::uint16_t k${first}${rest}Address = 0x${found};\n")
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Generated at build time from formats/c64/show.s; do not edit.
#pragma once

#include <cstdint>

namespace mosaikon::runnable {

${constants}
// The routine from the load address up to the data.
inline constexpr std::uint8_t kCode[] = {
        ${bytes}
};

} // namespace mosaikon::runnable
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
