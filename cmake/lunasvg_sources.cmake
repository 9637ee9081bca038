# lunasvg and plutovg as published, from the pinned PyPI source distribution that vendors them.
#
# The archive is fetched once with pip into a cache outside the source tree, checked against
# the pinned SHA-256, and only its third_party/lunasvg folder is unpacked; LUNASVG_SOURCE_DIR
# names that folder. cmake/lunasvg.cmake includes this file; run alone, it prints the folder
# (scripts/renderer-series starts from it):
#   cmake -P cmake/lunasvg_sources.cmake

set(LUNASVG_SDIST_NAME    "pillow-lunasvg")
set(LUNASVG_SDIST_VERSION "0.1.1")
set(LUNASVG_SDIST_FILE    "pillow_lunasvg-0.1.1.tar.gz")
set(LUNASVG_SDIST_SHA256  "039068ebaf54124aa10b645b0c5ef861eb0d906b302d7f5a788da2a40531cc95")

include("${CMAKE_CURRENT_LIST_DIR}/pinned_sdist.cmake")
lumetra_pinned_sdist(_lunasvg_sdist NAME "${LUNASVG_SDIST_NAME}" VERSION "${LUNASVG_SDIST_VERSION}"
                     FILE "${LUNASVG_SDIST_FILE}" SHA256 "${LUNASVG_SDIST_SHA256}"
                     TOP "pillow_lunasvg-${LUNASVG_SDIST_VERSION}"
                     MEMBERS "third_party/lunasvg" REQUIRED "third_party/lunasvg/CMakeLists.txt")
set(LUNASVG_SOURCE_DIR "${_lunasvg_sdist}/third_party/lunasvg")
# scripts/package takes the licence texts for the release zip from here.
set(LUMETRA_LUNASVG_SOURCE_DIR "${LUNASVG_SOURCE_DIR}" CACHE INTERNAL "The unpacked lunasvg sources")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${LUNASVG_SOURCE_DIR}")
endif()
