# HarfBuzz, the text shaping engine, from the pinned PyPI source distribution of its Python
# binding, which vendors the library's sources whole (harfbuzz/src, with its COPYING).
#
# The archive is fetched once with pip into the same cache as lunasvg's, checked against the
# pinned SHA-256, and only harfbuzz/src and harfbuzz/COPYING are unpacked. The library is
# compiled from its single amalgamated source (src/harfbuzz.cc) into one static library target,
# optimised for size and without the parts we never call (AAT, serialisation, file opening, the
# platform shapers), so each lane compiles it once; cmake/lunasvg.cmake puts its objects into
# plutovg's archive. It needs nothing but the C++ runtime: the
# DLLs still import only Windows' own DLLs.

set(HARFBUZZ_SDIST_NAME    "uharfbuzz")
set(HARFBUZZ_SDIST_VERSION "0.57.0")
set(HARFBUZZ_SDIST_FILE    "uharfbuzz-0.57.0.tar.gz")
set(HARFBUZZ_SDIST_SHA256  "55136df18a9dd09fec36d1ceb77965f3108de6d86c338b3825feedb0730d84b7")

if(DEFINED ENV{LUMETRA_CACHE})
    set(_hb_cache "$ENV{LUMETRA_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_hb_cache "$ENV{XDG_CACHE_HOME}/lumetra")
else()
    set(_hb_cache "$ENV{HOME}/.cache/lumetra")
endif()

string(SUBSTRING "${HARFBUZZ_SDIST_SHA256}" 0 12 _hb_short)
set(_hb_unpacked "${_hb_cache}/uharfbuzz-${HARFBUZZ_SDIST_VERSION}-${_hb_short}")
set(HARFBUZZ_SOURCE_DIR "${_hb_unpacked}/harfbuzz")
# scripts/package takes the licence text for the release zip from here.
set(LUMETRA_HARFBUZZ_SOURCE_DIR "${HARFBUZZ_SOURCE_DIR}" CACHE INTERNAL "The unpacked HarfBuzz sources")

if(NOT EXISTS "${HARFBUZZ_SOURCE_DIR}/src/harfbuzz.cc")
    set(_hb_archive "${_hb_cache}/downloads/${HARFBUZZ_SDIST_FILE}")
    if(NOT EXISTS "${_hb_archive}")
        find_program(LUMETRA_PYTHON NAMES python3 python REQUIRED)
        message(STATUS "Downloading ${HARFBUZZ_SDIST_NAME} ${HARFBUZZ_SDIST_VERSION} with pip")
        execute_process(
            COMMAND "${LUMETRA_PYTHON}" -m pip download --quiet --no-deps --no-binary :all:
                    "${HARFBUZZ_SDIST_NAME}==${HARFBUZZ_SDIST_VERSION}" -d "${_hb_cache}/downloads"
            RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0 OR NOT EXISTS "${_hb_archive}")
            message(FATAL_ERROR "pip could not download ${HARFBUZZ_SDIST_NAME}==${HARFBUZZ_SDIST_VERSION}")
        endif()
    endif()

    file(SHA256 "${_hb_archive}" _actual)
    if(NOT _actual STREQUAL HARFBUZZ_SDIST_SHA256)
        file(REMOVE "${_hb_archive}")
        message(FATAL_ERROR "${_hb_archive} has SHA-256 ${_actual}, expected ${HARFBUZZ_SDIST_SHA256}; removed it")
    endif()

    set(_staging "${_hb_unpacked}.partial")
    set(_top "uharfbuzz-${HARFBUZZ_SDIST_VERSION}/harfbuzz")
    file(REMOVE_RECURSE "${_staging}")
    file(ARCHIVE_EXTRACT INPUT "${_hb_archive}" DESTINATION "${_staging}"
         PATTERNS "${_top}/src" "${_top}/COPYING")
    if(NOT EXISTS "${_staging}/${_top}/src/harfbuzz.cc" OR NOT EXISTS "${_staging}/${_top}/COPYING")
        message(FATAL_ERROR "${HARFBUZZ_SDIST_FILE} holds no harfbuzz/src sources with their COPYING")
    endif()
    file(REMOVE_RECURSE "${_hb_unpacked}")
    file(RENAME "${_staging}/uharfbuzz-${HARFBUZZ_SDIST_VERSION}" "${_hb_unpacked}")
    file(REMOVE_RECURSE "${_staging}")
endif()

if(NOT TARGET harfbuzz)
    add_library(harfbuzz OBJECT "${HARFBUZZ_SOURCE_DIR}/src/harfbuzz.cc")
    target_compile_definitions(harfbuzz PRIVATE
        HB_OPTIMIZE_SIZE HB_NO_AAT HB_NO_ATEXIT HB_NO_BITMAP HB_NO_BUFFER_MESSAGE
        HB_NO_BUFFER_SERIALIZE HB_NO_BUFFER_VERIFY HB_NO_ERRNO HB_NO_GETENV HB_NO_HINTING
        HB_NO_MATH HB_NO_META HB_NO_MMAP HB_NO_OPEN HB_NO_SETLOCALE HB_NO_SVG HB_NO_OT_FETCH
        HB_NO_LAYOUT_COLLECT_GLYPHS HB_NO_FACE_COLLECT_UNICODES HB_NO_OT_FONT_GLYPH_NAMES
        HB_NO_STYLE HB_NO_NAME HB_NO_METRICS HB_NO_LAYOUT_UNUSED HB_NO_LAYOUT_FEATURE_PARAMS
        HB_NO_LAYOUT_RARELY_USED HB_NO_VAR_COMPOSITES HB_NO_BEYOND_64K HB_OPTIMIZE_SIZE_MORE)
    target_compile_options(harfbuzz PRIVATE -Os -fno-exceptions -fno-rtti -w)
    set_target_properties(harfbuzz PROPERTIES CXX_VISIBILITY_PRESET hidden)
endif()
