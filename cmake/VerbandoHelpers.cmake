# verbando_add_test(<name> SOURCES <files...> [LIBS <targets...>] [GUI])
#   One GoogleTest executable per module. Core tests link only verbando_core;
#   GUI marks tests that need verbando_ui (widgets under the offscreen platform).
function(verbando_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE verbando_testmain verbando_core verbando_warnings
        GTest::gtest GTest::gmock ${ARG_LIBS})
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE verbando_ui)
    endif()
    target_compile_definitions(${name} PRIVATE
        VERBANDO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
        VERBANDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VERBANDO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()

# verbando_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
function(verbando_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE verbando_core verbando_warnings benchmark::benchmark ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        VERBANDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VERBANDO_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()
