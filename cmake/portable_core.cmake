# The platform-free core: file scans, parsing and rendering with lunasvg, fitting, compositing,
# settings values, view and toolbar arithmetic, a printed page's place and bands. It makes no
# system call, so the Windows builds and the native fuzz build (tests/fuzz) compile the same list.
set(LUMETRA_PORTABLE_SOURCES
    export/print_layout.cpp
    render/animated_drawing.cpp
    render/animation.cpp
    render/animation_model.cpp
    render/animation_schedule.cpp
    render/bands.cpp
    render/cancel.cpp
    render/composite.cpp
    render/drawing.cpp
    render/fit.cpp
    render/gzip.cpp
    render/picture.cpp
    render/scale.cpp
    render/source.cpp
    settings/settings_values.cpp
    viewer/label_math.cpp
    viewer/pan_math.cpp
    viewer/playback_math.cpp
    viewer/toolbar_math.cpp
    viewer/view_math.cpp
)

# A static library of the portable core, from the sources under root, linking lunasvg, plutovg and
# zlib. zlib is the static library, named by its file, so that nothing links its DLL instead.
function(lumetra_add_portable_core target root)
    find_library(LUMETRA_ZLIB NAMES libz.a REQUIRED)
    list(TRANSFORM LUMETRA_PORTABLE_SOURCES PREPEND "${root}/" OUTPUT_VARIABLE _sources)
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC "${root}")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    target_link_libraries(${target} PUBLIC lunasvg::lunasvg plutovg::plutovg "${LUMETRA_ZLIB}")
endfunction()
