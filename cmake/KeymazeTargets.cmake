# keymaze_warnings(target): the warning set every target of ours compiles with.
function(keymaze_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# keymaze_library(NAME DIRS dir... LINKS target...)
# One static library made of the .cpp files directly inside the given folders.
# LINKS lists the only targets the library may call: a wrong include fails at link time.
function(keymaze_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
    set(sources)
    foreach(dir ${ARG_DIRS})
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${ARG_LINKS})
        keymaze_warnings(${name})
    else()
        # A folder without sources yet still takes part in the layering.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    endif()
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
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        KEYMAZE_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
        KEYMAZE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    keymaze_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "KEYMAZE_CONTENT=${KEYMAZE_CONTENT_DIR}:${KEYMAZE_GENERATED_CONTENT_DIR}" ENVIRONMENT_MODIFICATION "KEYMAZE_CLOUD_ENABLED=set:false")
endfunction()
