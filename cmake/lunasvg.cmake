# lunasvg and plutovg, built from the sources vendored in a pinned PyPI source distribution
# (cmake/lunasvg_sources.cmake fetches them), patched, with our own code in renderer/ compiled
# into them. Both are built as static libraries with the current toolchain.

include("${CMAKE_CURRENT_LIST_DIR}/lunasvg_sources.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/harfbuzz.cmake")

# The build compiles a patched copy in the build tree; the cache keeps the sources as published.
# The patches in cmake/patches/ apply in the order of their names, one concern each: the first
# bounds the work a small hostile file can ask for (see the README). The copy is made again
# whenever a patch is added, removed or changed.
file(GLOB LUNASVG_PATCHES "${CMAKE_CURRENT_LIST_DIR}/patches/*.patch")
list(SORT LUNASVG_PATCHES)
set(_patch_hash "")
foreach(_patch ${LUNASVG_PATCHES})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_patch}")
    file(SHA256 "${_patch}" _one_hash)
    get_filename_component(_patch_name "${_patch}" NAME)
    string(APPEND _patch_hash "${_patch_name}=${_one_hash};")
endforeach()
# A patch added or removed changes the folder too.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/patches")
set(_patched "${CMAKE_BINARY_DIR}/lunasvg-src")
set(_patched_stamp "${_patched}/.lumetra-patch")
set(_patched_hash "")
if(EXISTS "${_patched_stamp}")
    file(READ "${_patched_stamp}" _patched_hash)
endif()
if(NOT _patched_hash STREQUAL "${LUNASVG_SDIST_SHA256} ${_patch_hash}")
    find_program(LUMETRA_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE "${_patched}")
    file(COPY "${LUNASVG_SOURCE_DIR}/" DESTINATION "${_patched}")
    foreach(_patch ${LUNASVG_PATCHES})
        # Exactly where the patch says, or not at all: a hunk that needs an offset or fuzz fails the
        # build (patch reports it as "Hunk #n ..."), and patch leaves no backup copies behind.
        execute_process(
            COMMAND "${LUMETRA_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch -i "${_patch}"
            WORKING_DIRECTORY "${_patched}"
            RESULT_VARIABLE _rc
            OUTPUT_VARIABLE _output
            ERROR_VARIABLE _output)
        if(NOT _rc EQUAL 0 OR _output MATCHES "Hunk #")
            file(REMOVE_RECURSE "${_patched}")
            message(FATAL_ERROR "${_patch} does not apply exactly to ${LUNASVG_SOURCE_DIR} after the patches before it "
                                "(scripts/renderer-series import shows where):\n${_output}")
        endif()
    endforeach()
    # The copy keeps the archive's old file times, so a file that a new patch no longer changes
    # would look older than its object from the last patch and not be compiled again.
    file(GLOB_RECURSE _patched_files "${_patched}/*")
    file(TOUCH_NOCREATE ${_patched_files})
    file(WRITE "${_patched_stamp}" "${LUNASVG_SDIST_SHA256} ${_patch_hash}")
endif()

set(BUILD_SHARED_LIBS OFF)
set(PLUTOVG_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(LUNASVG_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
# An SVG may name any file in an <image> href, a UNC path on another machine included. The
# library's own opening of files stays off: data: URLs are decoded, and the files a drawing links
# to are opened only by renderer/linked_files.cpp, which refuses network paths and devices.
set(LUNASVG_DISABLE_EXTERNAL_RESOURCES ON CACHE BOOL "" FORCE)
add_subdirectory("${_patched}" "${CMAKE_BINARY_DIR}/lunasvg" EXCLUDE_FROM_ALL SYSTEM)

# Our own code that the two libraries call, in renderer/: the patches hold only the hooks that
# include its headers, by their path from the source root. The tests include the same headers.
get_filename_component(_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(LUMETRA_RENDERER_LUNASVG_SOURCES
    "${_root}/renderer/conditions.cpp"
    "${_root}/renderer/css_nth.cpp"
    "${_root}/renderer/css_transform.cpp"
    "${_root}/renderer/css_values.cpp"
    "${_root}/renderer/data_url.cpp"
    "${_root}/renderer/linked_files.cpp"
    "${_root}/renderer/xml_entities.cpp"
    "${_root}/renderer/xml_encoding.cpp"
    "${_root}/renderer/filters/filter_elements.cpp"
    "${_root}/renderer/filters/filter_engine.cpp"
    "${_root}/renderer/filters/filter_primitives.cpp"
    "${_root}/renderer/fonts/font_families.cpp"
    "${_root}/renderer/fonts/font_fallback.cpp"
    "${_root}/renderer/fonts/font_variations.cpp"
    "${_root}/renderer/fonts/text_vertical.cpp"
    "${_root}/renderer/paint_fallback.cpp"
)
set(LUMETRA_RENDERER_PLUTOVG_SOURCES
    "${_root}/renderer/cancel.c"
    "${_root}/renderer/fonts/colour_glyphs.cpp"
    "${_root}/renderer/fonts/font_tables.c"
    "${_root}/renderer/fonts/text_bidi.cpp"
    "${_root}/renderer/fonts/text_shaper.cpp"
)
target_sources(lunasvg PRIVATE ${LUMETRA_RENDERER_LUNASVG_SOURCES})
target_sources(plutovg PRIVATE ${LUMETRA_RENDERER_PLUTOVG_SOURCES})
target_include_directories(lunasvg PRIVATE "${_root}")
target_include_directories(plutovg PRIVATE "${_root}")
# Text is shaped, reordered and outlined by HarfBuzz (cmake/harfbuzz.cmake), which plutovg's text
# and lunasvg's font fallback call: its objects go into plutovg's archive, compiled once.
target_sources(plutovg PRIVATE $<TARGET_OBJECTS:harfbuzz>)
target_include_directories(plutovg SYSTEM PRIVATE "${HARFBUZZ_SOURCE_DIR}/src")
target_include_directories(lunasvg SYSTEM PRIVATE "${HARFBUZZ_SOURCE_DIR}/src")
# Our code is compiled with our warnings; the library's own files as their project has them.
set(_warnings -Wall -Wextra -Wno-unused-parameter)
set_source_files_properties(${LUMETRA_RENDERER_LUNASVG_SOURCES} TARGET_DIRECTORY lunasvg PROPERTIES COMPILE_OPTIONS "${_warnings}")
set_source_files_properties(${LUMETRA_RENDERER_PLUTOVG_SOURCES} TARGET_DIRECTORY plutovg PROPERTIES COMPILE_OPTIONS "${_warnings}")
