# Common settings for every target of the tree.

# Headers are included by their path from the root of the tree, e.g. "stats/distributions.h".
set(PEVROLD_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH PEVROLD_ROOT)

# Records of the window system's API are filled partly and zeroed for the rest, on purpose.
set(PEVROLD_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(PEVROLD_WERROR)
    list(APPEND PEVROLD_WARNINGS -Werror)
endif()

if(PEVROLD_SANITIZE)
    set(PEVROLD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                                -fno-omit-frame-pointer)
endif()

if(PEVROLD_FUZZ)
    set(PEVROLD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                                -fno-omit-frame-pointer)
    set(PEVROLD_FUZZ_FLAGS -fsanitize=fuzzer-no-link -Wno-unknown-warning-option)
endif()

# Hardened as Debian's packages are (dpkg-buildflags, with bindnow): every symbol bound at load,
# so that the relocations are read-only from then on, and, in an optimized build without the
# sanitizers (which check more), the C library's checked string and memory functions where the
# compiler knows a buffer's size.
function(pevrold_common target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE ${PEVROLD_WARNINGS})
    target_link_options(${target} PRIVATE LINKER:-z,now)
    if(NOT PEVROLD_SANITIZE AND NOT PEVROLD_FUZZ)
        target_compile_definitions(${target} PRIVATE
            $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    endif()
    if(PEVROLD_SANITIZE OR PEVROLD_FUZZ)
        target_compile_options(${target} PRIVATE ${PEVROLD_SANITIZER_FLAGS} ${PEVROLD_FUZZ_FLAGS})
        target_link_options(${target} PUBLIC ${PEVROLD_SANITIZER_FLAGS})
    endif()
endfunction()

# pevrold_library(<module> SOURCES ...): the static library pevrold_<module>.
function(pevrold_library module)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    set(target pevrold_${module})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PEVROLD_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    pevrold_common(${target})
endfunction()

# Results of the numerical code are compared as decimal texts: a fused multiply-add would change
# the last digit, so no compiler may contract floating-point expressions in these targets.
function(pevrold_exact_floating_point target)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
endfunction()

# pevrold_test(<name> SOURCES ... DEPENDS ...): a GoogleTest program registered with CTest.
function(pevrold_test name)
    if(NOT PEVROLD_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
    pevrold_common(${name})
    pevrold_exact_floating_point(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# A desktop program, which may load the program's own modules (the Wayland display, the
# accessibility bridge). It links the C++ library statically: the dynamic linker then has one
# library less to bind at each start, and the library's thousands of symbols no lookups. It exports
# the window system (cmake/window_system_exports.list), each of its layers linked whole, so that a
# module finds every function it calls in the program, and never makes a copy of its own.
function(pevrold_desktop_program target)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc
        "LINKER:--dynamic-list=${PEVROLD_ROOT}/cmake/window_system_exports.list")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                 ${PEVROLD_ROOT}/cmake/window_system_exports.list)
    foreach(layer IN ITEMS base dos gpi wm controls dialogs help accessibility startup
                           display_common)
        set_property(TARGET ${target} PROPERTY
                     LINK_LIBRARY_OVERRIDE_pevrold_platform_${layer} WHOLE_ARCHIVE)
    endforeach()
    add_dependencies(${target} pevrold_display_wayland_module pevrold_atk_bridge)
endfunction()
