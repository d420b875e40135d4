# The few kinds of target that a folder can be. Each takes every source below its folder.
#
#   LINKS     the folders (as target names: src/desktop/shell is desktop_shell) and Qt modules it uses
#   PACKAGES  pkg-config packages that only its own sources use
#   WIDGETS   it is below the line and may use Qt Widgets
#
# *.strings files join the string table and icons/*.svg appear under :/icons.

function(_quillmark_folder_target out root)
    cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/${root}
        OUTPUT_VARIABLE folder)
    string(REPLACE "/" "_" name ${folder})
    set(${out} ${name} PARENT_SCOPE)
endfunction()

# Files below the current folder, less those of folders that are targets of their own.
function(_quillmark_own_files out)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
    file(GLOB_RECURSE nested_lists CMakeLists.txt)
    list(REMOVE_ITEM nested_lists ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
    foreach(nested IN LISTS nested_lists)
        cmake_path(GET nested PARENT_PATH folder)
        list(FILTER files EXCLUDE REGEX "^${folder}/")
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(_quillmark_add_resources target prefix files)
    if(NOT files)
        return()
    endif()
    set(entries "")
    foreach(file IN LISTS files)
        cmake_path(GET file FILENAME name)
        if(prefix STREQUAL "strings")
            set(name ${target}-${name})
        endif()
        string(APPEND entries "<file alias=\"${name}\">${file}</file>\n")
    endforeach()
    set(name ${target}_${prefix})
    file(CONFIGURE OUTPUT ${name}.qrc CONTENT "<RCC><qresource prefix=\"/${prefix}\">\n${entries}</qresource></RCC>\n")
    add_custom_command(OUTPUT ${name}.cpp
        COMMAND Qt6::rcc --name ${name} --format-version 1 --output ${name}.cpp ${name}.qrc
        DEPENDS ${files} ${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc VERBATIM)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
endfunction()

function(_quillmark_set_up target)
    cmake_parse_arguments(ARG "WIDGETS;TEST" "" "LINKS;PACKAGES" ${ARGN})
    _quillmark_own_files(files *.cpp *.h *.strings *.svg)
    foreach(kind IN ITEMS sources strings icons)
        set(${kind} ${files})
    endforeach()
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
    list(FILTER strings INCLUDE REGEX "\\.strings$")
    list(FILTER icons INCLUDE REGEX "/icons/[^/]*\\.svg$")
    target_sources(${target} PRIVATE ${sources})
    _quillmark_add_resources(${target} strings "${strings}")
    _quillmark_add_resources(${target} icons "${icons}")

    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_LINKS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON DEFINE_SYMBOL "")
    # moc can't parse <concepts>, so it is told that it has read it already.
    set_target_properties(${target} PROPERTIES AUTOMOC_MOC_OPTIONS -D_GLIBCXX_CONCEPTS)
    # By itself, moc doesn't run again when a folder merely gains files.
    string(MD5 digest "${sources}")
    if(NOT digest STREQUAL "${${target}_sources_digest}")
        set(${target}_sources_digest ${digest} CACHE INTERNAL "")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
    if(ARG_PACKAGES)
        pkg_check_modules(${target}_packages REQUIRED QUIET IMPORTED_TARGET ${ARG_PACKAGES})
        target_link_libraries(${target} PRIVATE PkgConfig::${target}_packages)
    endif()
    if(ARG_TEST)
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
        target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::Test GTest::gmock)
        target_compile_options(${target} PRIVATE -O0) # Tests compile three times as fast so.
        target_precompile_headers(${target} REUSE_FROM pch_tests)
    elseif(ARG_WIDGETS)
        target_link_libraries(${target} PUBLIC Qt6::Widgets)
        target_precompile_headers(${target} REUSE_FROM pch_widgets)
    else()
        target_precompile_headers(${target} REUSE_FROM pch_core)
    endif()
    string(JOIN " " links ${ARG_LINKS})
    set_property(GLOBAL APPEND_STRING PROPERTY QUILLMARK_LINKS "${CMAKE_CURRENT_SOURCE_DIR}\t${target}\t${links}\n")
endfunction()

# A folder of headers.
function(quillmark_headers)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    _quillmark_folder_target(target src)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    string(JOIN " " links ${ARG_LINKS})
    set_property(GLOBAL APPEND_STRING PROPERTY QUILLMARK_LINKS "${CMAKE_CURRENT_SOURCE_DIR}\t${target}\t${links}\n")
endfunction()

# Under the sanitizers each program carries what it needs of them there (tests/support/tsan, tests/support/asan).
function(_quillmark_sanitizer_hints target)
    if(QUILLMARK_TSAN)
        target_link_libraries(${target} PRIVATE tsan_hints)
    elseif(QUILLMARK_SANITIZE OR QUILLMARK_FUZZ)
        target_link_libraries(${target} PRIVATE asan_hints)
    endif()
endfunction()

# A shared library, so that a process holds its state once, whichever of its parts use it.
function(quillmark_library)
    _quillmark_folder_target(target src)
    add_library(${target} SHARED)
    _quillmark_set_up(${target} ${ARGN})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME qm_${target})
    install(TARGETS ${target} LIBRARY DESTINATION ${QUILLMARK_LIB_DIR})
endfunction()

# A shared object that is loaded by path and never linked: the engine, the add-in.
function(quillmark_module file_name)
    _quillmark_folder_target(target src)
    add_library(${target} MODULE)
    _quillmark_set_up(${target} ${ARGN})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file_name} PREFIX "" SUFFIX "")
    install(TARGETS ${target} LIBRARY DESTINATION ${QUILLMARK_LIB_DIR})
endfunction()

function(quillmark_program name)
    add_executable(${name})
    _quillmark_set_up(${name} ${ARGN})
    _quillmark_sanitizer_hints(${name})
    install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

# A program that only developers and the build run; it is not installed.
function(quillmark_tool name)
    add_executable(${name})
    _quillmark_set_up(${name} ${ARGN})
    _quillmark_sanitizer_hints(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
endfunction()

# What the benchmarks share; bench/support is bench_support, included as "support/...".
function(quillmark_bench_library)
    _quillmark_folder_target(target "")
    add_library(${target} STATIC)
    _quillmark_set_up(${target} ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/bench)
endfunction()

# Fixtures that several test programs share; tests/support/engine is support_engine.
function(quillmark_test_library)
    _quillmark_folder_target(target tests)
    add_library(${target} STATIC)
    _quillmark_set_up(${target} TEST ${ARGN})
endfunction()

# A shared object that tests load in place of a real one: build/tests/NAME.so.
function(quillmark_test_module name)
    add_library(${name} MODULE)
    _quillmark_set_up(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
endfunction()

# tests/desktop/groups becomes build/tests/test_desktop_groups. NEEDS names what it loads or starts; TIMEOUT
# the seconds that each of its tests may take, 300 unless given.
function(quillmark_test)
    cmake_parse_arguments(ARG "" "TIMEOUT" "NEEDS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    _quillmark_folder_target(folder tests)
    set(target test_${folder})
    add_executable(${target})
    _quillmark_set_up(${target} TEST ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${target} PUBLIC support)
    _quillmark_sanitizer_hints(${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    if(ARG_NEEDS)
        add_dependencies(${target} ${ARG_NEEDS})
    endif()
    include(GoogleTest)
    gtest_discover_tests(${target} TEST_PREFIX ${folder}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# Ships the files that match the patterns in a folder of share/quillmark; content/help is content_help.
function(quillmark_content destination)
    _quillmark_folder_target(target "")
    file(GLOB files CONFIGURE_DEPENDS ${ARGN})
    set(copies "")
    foreach(file IN LISTS files)
        cmake_path(GET file FILENAME name)
        set(copy "${PROJECT_BINARY_DIR}/${QUILLMARK_SHARE_DIR}/${destination}/${name}")
        add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy} DEPENDS ${file} VERBATIM)
        list(APPEND copies ${copy})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${copies})
    install(FILES ${files} DESTINATION ${QUILLMARK_SHARE_DIR}/${destination})
endfunction()

function(quillmark_add_layout_test)
    get_property(links GLOBAL PROPERTY QUILLMARK_LINKS)
    file(WRITE ${PROJECT_BINARY_DIR}/links.tsv "${links}")
    add_test(NAME layout.IncludesFollowTheLayers
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-layout ${PROJECT_BINARY_DIR}/links.tsv)
endfunction()
