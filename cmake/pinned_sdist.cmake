# Third-party sources from a PyPI source distribution, pinned by version and SHA-256.
#
#   lumetra_pinned_sdist(<out-var> NAME <pip name> VERSION <version> FILE <archive name>
#                        SHA256 <hash> TOP <archive's top folder> MEMBERS <path>... REQUIRED <file>...)
#
# The archive is fetched once with pip into a cache outside the source tree (LUMETRA_CACHE_DIR),
# checked against the pinned SHA-256 (a mismatch removes it and stops), and only the MEMBERS of its
# TOP folder are unpacked, into <cache>/<TOP>-<first 12 hex digits of the hash>, which <out-var>
# names. The REQUIRED files (paths below TOP) must be there; while they are, nothing is fetched.

if(DEFINED ENV{LUMETRA_CACHE})
    set(_lumetra_cache "$ENV{LUMETRA_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_lumetra_cache "$ENV{XDG_CACHE_HOME}/lumetra")
else()
    set(_lumetra_cache "$ENV{HOME}/.cache/lumetra")
endif()
set(LUMETRA_CACHE_DIR "${_lumetra_cache}" CACHE PATH "Where downloaded third-party sources are kept")

function(lumetra_pinned_sdist out_var)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;VERSION;FILE;SHA256;TOP" "MEMBERS;REQUIRED")
    string(SUBSTRING "${arg_SHA256}" 0 12 short)
    set(unpacked "${LUMETRA_CACHE_DIR}/${arg_TOP}-${short}")
    set(${out_var} "${unpacked}" PARENT_SCOPE)

    set(complete TRUE)
    foreach(file IN LISTS arg_REQUIRED)
        if(NOT EXISTS "${unpacked}/${file}")
            set(complete FALSE)
        endif()
    endforeach()
    if(complete)
        return()
    endif()

    set(archive "${LUMETRA_CACHE_DIR}/downloads/${arg_FILE}")
    if(NOT EXISTS "${archive}")
        find_program(LUMETRA_PYTHON NAMES python3 python REQUIRED)
        message(STATUS "Downloading ${arg_NAME} ${arg_VERSION} with pip")
        execute_process(
            COMMAND "${LUMETRA_PYTHON}" -m pip download --quiet --no-deps --no-binary :all:
                    "${arg_NAME}==${arg_VERSION}" -d "${LUMETRA_CACHE_DIR}/downloads"
            RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0 OR NOT EXISTS "${archive}")
            message(FATAL_ERROR "pip could not download ${arg_NAME}==${arg_VERSION}")
        endif()
    endif()

    file(SHA256 "${archive}" actual)
    if(NOT actual STREQUAL arg_SHA256)
        file(REMOVE "${archive}")
        message(FATAL_ERROR "${archive} has SHA-256 ${actual}, expected ${arg_SHA256}; removed it")
    endif()

    set(staging "${unpacked}.partial")
    set(patterns "")
    foreach(member IN LISTS arg_MEMBERS)
        list(APPEND patterns "${arg_TOP}/${member}")
    endforeach()
    file(REMOVE_RECURSE "${staging}")
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${staging}" PATTERNS ${patterns})
    foreach(file IN LISTS arg_REQUIRED)
        if(NOT EXISTS "${staging}/${arg_TOP}/${file}")
            message(FATAL_ERROR "${arg_FILE} holds no ${file}")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${unpacked}")
    file(RENAME "${staging}/${arg_TOP}" "${unpacked}")
    file(REMOVE_RECURSE "${staging}")
endfunction()
