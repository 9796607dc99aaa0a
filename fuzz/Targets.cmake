# The fuzz targets, shared by the libFuzzer build (fuzz/CMakeLists.txt) and the replay tests
# (tests/hostile/CMakeLists.txt), which build the same entry points with a plain driver.
#
# mosaikon_for_each_fuzz_target(callback) calls
#   callback(NAME SOURCE DEFINITION LIBRARIES...)
# for every target whose libraries are there; DEFINITION is a compile definition or "".

set(MOSAIKON_FUZZ_DIR "${CMAKE_CURRENT_LIST_DIR}")

set(MOSAIKON_FUZZ_DECODERS
    bmp:DecodeBmp jpeg:DecodeJpeg ico:DecodeIco gif:DecodeGif png:DecodePng tiff:DecodeTiff
    tga:DecodeTga pcx:DecodePcx wbmp:DecodeWbmp jpeg2000:DecodeJpeg2000)

function(mosaikon_for_each_fuzz_target callback)
    set(dir "${MOSAIKON_FUZZ_DIR}")
    if(TARGET mosaikon_load)
        cmake_language(CALL ${callback} kit_load "${dir}/kit_load.cpp" "" mosaikon_load)
        foreach(entry IN LISTS MOSAIKON_FUZZ_DECODERS)
            string(REPLACE ":" ";" fields "${entry}")
            list(GET fields 0 format)
            list(GET fields 1 decoder)
            cmake_language(CALL ${callback} decode_${format} "${dir}/decode.cpp"
                           "MOSAIKON_FUZZ_DECODER=${decoder}" mosaikon_load)
        endforeach()
        cmake_language(CALL ${callback} draw_picture "${dir}/draw_picture.cpp" "" mosaikon_load)
    endif()
    if(TARGET mosaikon_formats)
        cmake_language(CALL ${callback} charpad_project "${dir}/charpad_project.cpp" ""
                       mosaikon_formats)
    endif()
    if(TARGET mosaikon_palette)
        cmake_language(CALL ${callback} palette_file "${dir}/palette_file.cpp" ""
                       mosaikon_palette)
    endif()
    if(TARGET mosaikon_project)
        cmake_language(CALL ${callback} project_file "${dir}/project_file.cpp" ""
                       mosaikon_project)
    endif()
    if(TARGET mosaikon_cli)
        cmake_language(CALL ${callback} cli_options "${dir}/cli_options.cpp" "" mosaikon_cli)
    endif()
endfunction()
