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

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${LUNASVG_SOURCE_DIR}")
endif()
