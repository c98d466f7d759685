# Project code builds warning-free; third-party headers are included as system headers.
function(racer_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Woverloaded-virtual)
    if(RACER_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
