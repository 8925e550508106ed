# keymaze_warnings(target): the warning set every target of ours compiles with.
function(keymaze_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# keymaze_expose(target scope dir...)
# The target's include path shows the headers directly inside its own folders and nothing else:
# each one is linked into <build>/include/<target>/<folder under src, or under the project>/. Whoever links the target
# sees them too, so a file sees exactly the layers its target links and an upward include fails
# to compile ("No such file"). Headers are globbed like sources: a new one needs no CMake edit.
function(keymaze_expose target scope)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    foreach(dir ${ARGN})
        get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        # Headers are included by their path under src/, or under the project for other folders
        # (backend/).
        string(FIND ${abs}/ ${PROJECT_SOURCE_DIR}/src/ under)
        if(under EQUAL 0)
            file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${abs})
        else()
            file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
        endif()
        file(MAKE_DIRECTORY ${root}/${rel})
        file(GLOB headers CONFIGURE_DEPENDS ${abs}/*.h)
        foreach(header ${headers})
            get_filename_component(file ${header} NAME)
            file(CREATE_LINK ${header} ${root}/${rel}/${file} SYMBOLIC)
        endforeach()
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

# keymaze_library(NAME DIRS dir... LINKS target...)
# One static library made of the .cpp files directly inside the given folders.
# LINKS lists the only targets the library may use: an include of any other layer does not
# compile (keymaze_expose) and a call into one does not link.
function(keymaze_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
    set(sources)
    foreach(dir ${ARG_DIRS})
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        keymaze_expose(${name} PUBLIC ${ARG_DIRS})
        target_link_libraries(${name} PUBLIC ${ARG_LINKS})
        keymaze_warnings(${name})
    else()
        # A folder without sources yet still takes part in the layering.
        add_library(${name} INTERFACE)
        keymaze_expose(${name} INTERFACE ${ARG_DIRS})
        target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    endif()
endfunction()

# keymaze_layer_check(TARGET REACHES header... REFUSES header...)
# Tests that hold the layering: a file compiled as part of TARGET (its include path as built)
# compiles with an include of each REACHES header and stops at "No such file" for each REFUSES
# header. One line per layer in tests/CMakeLists.txt.
function(keymaze_layer_check layer)
    cmake_parse_arguments(ARG "" "" "REACHES;REFUSES" ${ARGN})
    set(probe keymaze_layer_probe_${layer})
    set(dir ${PROJECT_BINARY_DIR}/layer_probes/${layer})
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/probe.cpp "// The include path of ${layer}, for the layer checks.\n")
    # Never built: it only carries the layer's include path to the checks.
    add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${dir}/probe.cpp)
    target_link_libraries(${probe} PRIVATE ${layer})
    set(includes "-I$<JOIN:$<TARGET_PROPERTY:${probe},INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>")
    foreach(kind REACHES REFUSES)
        foreach(header ${ARG_${kind}})
            string(MAKE_C_IDENTIFIER ${header} stem)
            file(WRITE ${dir}/${stem}.cpp "#include \"${header}\"\n")
            string(TOLOWER ${kind} verb)
            set(test layers.${layer}.${verb}.${header})
            add_test(NAME ${test}
                     COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only ${includes} ${dir}/${stem}.cpp
                     WORKING_DIRECTORY ${dir}
                     COMMAND_EXPAND_LISTS)
            if(kind STREQUAL "REFUSES")
                string(REPLACE "." "\\." pattern ${header})
                set_tests_properties(${test} PROPERTIES
                    PASS_REGULAR_EXPRESSION "'?${pattern}'?:? (No such file|file not found)")
            endif()
        endforeach()
    endforeach()
endfunction()

# keymaze_tests(NAME DIRS dir... LINKS target...)
# One GoogleTest program from every .cpp file under the given test folders (recursively).
function(keymaze_tests name)
    cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
    set(sources)
    foreach(dir ${ARG_DIRS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    # Tests see the layers they link, like the code they test.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        KEYMAZE_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
        KEYMAZE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    keymaze_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "KEYMAZE_CONTENT=${KEYMAZE_CONTENT_DIR}:${KEYMAZE_GENERATED_CONTENT_DIR}" ENVIRONMENT_MODIFICATION "KEYMAZE_CLOUD_ENABLED=set:false")
endfunction()
