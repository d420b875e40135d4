# Compiler, linker and output layout, the same for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# The build tree has the shape of an installed one, so programs find their parts the same way in both.
set(QUILLMARK_LIB_DIR lib/quillmark)
set(QUILLMARK_SHARE_DIR share/quillmark)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${QUILLMARK_LIB_DIR})
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN;$ORIGIN/../${QUILLMARK_LIB_DIR}")

# A change inside a shared library relinks that library and nothing else.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

add_compile_options(-Wall -Wextra -Werror -Wno-multichar -Wno-missing-field-initializers
    -fPIC -pthread -fno-semantic-interposition -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    "SHELL:-Xclang -fno-pch-timestamp")
add_compile_definitions(QT_NO_FOREACH)
add_link_options(-fuse-ld=mold -pthread LINKER:-Bsymbolic-functions)

option(QUILLMARK_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)
# Adds coverage for libFuzzer to the sanitizers; tests/fuzz then makes a fuzzing program of each target.
option(QUILLMARK_FUZZ "Build the fuzzing programs, with the sanitizers" OFF)
if(QUILLMARK_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# Its programs and tests read tests/tsan.supp for what isn't ours (tests/support/tsan).
option(QUILLMARK_TSAN "Build with the thread sanitizer" OFF)
if(QUILLMARK_SANITIZE OR QUILLMARK_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(QUILLMARK_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
else()
    add_link_options(LINKER:--no-undefined)
endif()

# All checkouts share one cache: paths count as relative, and a precompiled header, which holds absolute
# ones, counts only by the headers that it was made from.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Xclang -include-pch -Xclang <PCH_FILE>)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_DEPEND=1 CCACHE_PCH_EXTSUM=1 CCACHE_IGNOREHEADERS=CMakeFiles
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
endif()

# Qt Test would define each folder's path as a macro, which no shared precompiled header can match.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)

# Precompiled headers hold system headers only, so that no change of ours rebuilds them.
function(quillmark_precompiled_header layer)
    set(target pch_${layer})
    set(header ${PROJECT_SOURCE_DIR}/cmake/pch/${layer}.h)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/pch/empty.cpp CONTENT "")
    add_library(${target} STATIC ${PROJECT_BINARY_DIR}/pch/empty.cpp)
    target_link_libraries(${target} PRIVATE ${ARGN})
    target_precompile_headers(${target} PRIVATE ${header})
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.pch.sum CONTENT ${layer})
endfunction()

quillmark_precompiled_header(core Qt6::Core)
quillmark_precompiled_header(widgets Qt6::Widgets)
quillmark_precompiled_header(tests Qt6::Widgets Qt6::Test GTest::gmock)
target_compile_options(pch_tests PRIVATE -O0)
