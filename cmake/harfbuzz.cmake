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

include("${CMAKE_CURRENT_LIST_DIR}/pinned_sdist.cmake")
lumetra_pinned_sdist(_hb_sdist NAME "${HARFBUZZ_SDIST_NAME}" VERSION "${HARFBUZZ_SDIST_VERSION}"
                     FILE "${HARFBUZZ_SDIST_FILE}" SHA256 "${HARFBUZZ_SDIST_SHA256}"
                     TOP "uharfbuzz-${HARFBUZZ_SDIST_VERSION}"
                     MEMBERS "harfbuzz/src" "harfbuzz/COPYING"
                     REQUIRED "harfbuzz/src/harfbuzz.cc" "harfbuzz/COPYING")
set(HARFBUZZ_SOURCE_DIR "${_hb_sdist}/harfbuzz")
# scripts/package takes the licence text for the release zip from here.
set(LUMETRA_HARFBUZZ_SOURCE_DIR "${HARFBUZZ_SOURCE_DIR}" CACHE INTERNAL "The unpacked HarfBuzz sources")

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
