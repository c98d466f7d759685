# Every library comes from a Debian package installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# OpenGL's declarations for the renderer, which looks its entry points up through SDL once a
# window's context is current: no GL library is linked.
find_path(GL_CORE_HEADER_DIR GL/glcorearb.h REQUIRED)
# Dear ImGui: only its draw lists and font atlas are used (the UI draws through them).
# Debian builds it against the system stb (font rasterising and rectangle packing).
# Both come as static libraries: only what the UI uses is linked in, and a headless run, which
# never rasterises a glyph, does not map and relocate all of stb at every start.
pkg_check_modules(IMGUI REQUIRED imgui)
find_library(IMGUI_STATIC_LIBRARY libimgui.a REQUIRED)
find_library(STB_STATIC_LIBRARY libstb.a REQUIRED)
add_library(imgui INTERFACE)
target_include_directories(imgui SYSTEM INTERFACE ${IMGUI_INCLUDE_DIRS})
target_link_libraries(imgui INTERFACE ${IMGUI_STATIC_LIBRARY} ${STB_STATIC_LIBRARY} m)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# The device libraries (SDL for the window and input, OpenAL and libsndfile for sound) are
# loaded at run time by the engine, only once a window or a sound is asked for: the engine
# compiles against their headers and links none of them, so a headless run maps none.
foreach(device SDL2 OPENAL SNDFILE)
    string(TOLOWER ${device} name)
    add_library(${name}_headers INTERFACE)
    target_include_directories(${name}_headers SYSTEM INTERFACE ${${device}_INCLUDE_DIRS})
    target_compile_options(${name}_headers INTERFACE ${${device}_CFLAGS_OTHER})
endforeach()
# SQLite likewise, once a settings file is opened: a run that keeps its settings in memory (a
# headless race) never maps it.
add_library(sqlite3_headers INTERFACE)
target_include_directories(sqlite3_headers SYSTEM INTERFACE ${SQLite3_INCLUDE_DIRS})

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
    find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
endforeach()
add_library(recast INTERFACE)
target_include_directories(recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(recast INTERFACE ${RECAST_Recast_LIBRARY} ${RECAST_Detour_LIBRARY}
                                       ${RECAST_DetourCrowd_LIBRARY})

if(RACER_TESTS)
    find_package(GTest REQUIRED)
endif()
if(RACER_BENCH)
    find_package(benchmark REQUIRED)
endif()
