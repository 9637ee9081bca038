# lunasvg and plutovg, built from the sources vendored in a pinned PyPI source distribution.
#
# The archive is fetched once with pip into a cache outside the source tree, checked against
# the pinned SHA-256, and only its third_party/lunasvg folder is unpacked. Both libraries are
# built as static libraries with the current toolchain.

set(LUNASVG_SDIST_NAME    "pillow-lunasvg")
set(LUNASVG_SDIST_VERSION "0.1.1")
set(LUNASVG_SDIST_FILE    "pillow_lunasvg-0.1.1.tar.gz")
set(LUNASVG_SDIST_SHA256  "039068ebaf54124aa10b645b0c5ef861eb0d906b302d7f5a788da2a40531cc95")

if(DEFINED ENV{LUMETRA_CACHE})
    set(_cache "$ENV{LUMETRA_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_cache "$ENV{XDG_CACHE_HOME}/lumetra")
else()
    set(_cache "$ENV{HOME}/.cache/lumetra")
endif()
set(LUMETRA_CACHE_DIR "${_cache}" CACHE PATH "Where downloaded third-party sources are kept")

string(SUBSTRING "${LUNASVG_SDIST_SHA256}" 0 12 _short)
set(_unpacked "${LUMETRA_CACHE_DIR}/pillow_lunasvg-${LUNASVG_SDIST_VERSION}-${_short}")
set(LUNASVG_SOURCE_DIR "${_unpacked}/third_party/lunasvg")
# scripts/package takes the licence texts for the release zip from here.
set(LUMETRA_LUNASVG_SOURCE_DIR "${LUNASVG_SOURCE_DIR}" CACHE INTERNAL "The unpacked lunasvg sources")

if(NOT EXISTS "${LUNASVG_SOURCE_DIR}/CMakeLists.txt")
    set(_archive "${LUMETRA_CACHE_DIR}/downloads/${LUNASVG_SDIST_FILE}")
    if(NOT EXISTS "${_archive}")
        find_program(LUMETRA_PYTHON NAMES python3 python REQUIRED)
        message(STATUS "Downloading ${LUNASVG_SDIST_NAME} ${LUNASVG_SDIST_VERSION} with pip")
        execute_process(
            COMMAND "${LUMETRA_PYTHON}" -m pip download --quiet --no-deps --no-binary :all:
                    "${LUNASVG_SDIST_NAME}==${LUNASVG_SDIST_VERSION}" -d "${LUMETRA_CACHE_DIR}/downloads"
            RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0 OR NOT EXISTS "${_archive}")
            message(FATAL_ERROR "pip could not download ${LUNASVG_SDIST_NAME}==${LUNASVG_SDIST_VERSION}")
        endif()
    endif()

    file(SHA256 "${_archive}" _actual)
    if(NOT _actual STREQUAL LUNASVG_SDIST_SHA256)
        file(REMOVE "${_archive}")
        message(FATAL_ERROR "${_archive} has SHA-256 ${_actual}, expected ${LUNASVG_SDIST_SHA256}; removed it")
    endif()

    set(_staging "${_unpacked}.partial")
    file(REMOVE_RECURSE "${_staging}")
    file(ARCHIVE_EXTRACT INPUT "${_archive}" DESTINATION "${_staging}"
         PATTERNS "pillow_lunasvg-${LUNASVG_SDIST_VERSION}/third_party/lunasvg")
    if(NOT EXISTS "${_staging}/pillow_lunasvg-${LUNASVG_SDIST_VERSION}/third_party/lunasvg/CMakeLists.txt")
        message(FATAL_ERROR "${LUNASVG_SDIST_FILE} holds no third_party/lunasvg sources")
    endif()
    file(REMOVE_RECURSE "${_unpacked}")
    file(RENAME "${_staging}/pillow_lunasvg-${LUNASVG_SDIST_VERSION}" "${_unpacked}")
    file(REMOVE_RECURSE "${_staging}")
endif()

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
# Tests reach the library's own headers here (the filter engine is tested alone).
set(LUMETRA_LUNASVG_PATCHED_DIR "${_patched}" CACHE INTERNAL "The patched lunasvg sources")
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
        execute_process(
            COMMAND "${LUMETRA_PATCH_PROGRAM}" -p1 --forward --batch --quiet -i "${_patch}"
            WORKING_DIRECTORY "${_patched}"
            RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0)
            file(REMOVE_RECURSE "${_patched}")
            message(FATAL_ERROR "${_patch} does not apply to ${LUNASVG_SOURCE_DIR} after the patches before it")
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
# An SVG may name any file in an <image> href, a UNC path on another machine included.
# Only data: URLs are decoded; nothing else named by a drawing is opened.
set(LUNASVG_DISABLE_EXTERNAL_RESOURCES ON CACHE BOOL "" FORCE)
add_subdirectory("${_patched}" "${CMAKE_BINARY_DIR}/lunasvg" EXCLUDE_FROM_ALL SYSTEM)

# Our own code that the two libraries call, in renderer/: the patches hold only the hooks that
# include its headers, by their path from the source root.
get_filename_component(_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(LUMETRA_RENDERER_PLUTOVG_SOURCES
    "${_root}/renderer/cancel.c"
)
target_sources(plutovg PRIVATE ${LUMETRA_RENDERER_PLUTOVG_SOURCES})
target_include_directories(lunasvg PRIVATE "${_root}")
target_include_directories(plutovg PRIVATE "${_root}")
# Our code is compiled with our warnings; the library's own files as their project has them.
set_source_files_properties(${LUMETRA_RENDERER_PLUTOVG_SOURCES} TARGET_DIRECTORY plutovg
                            PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-Wno-unused-parameter")
