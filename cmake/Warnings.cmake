# Project code builds warning-free; third-party headers are included as system headers.
function(racer_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Woverloaded-virtual)
    # GCC 12 reports false -Wrestrict positives inside std::string at -O2/-O3 (GCC bug 105329).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
        # The same std::string copies, inlined across files at link time, read as overflows.
        if(CMAKE_INTERPROCEDURAL_OPTIMIZATION)
            target_link_options(${target} PRIVATE -Wno-stringop-overflow)
        endif()
    endif()
    if(RACER_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
