# verbando_add_test(<name> [GUI] SOURCES <files...> LIBS <targets...>)
#   One GoogleTest executable per module, linking the layers it tests (and
#   through them the layers below) and nothing above. GUI: the tests make
#   widgets, so their main makes a QApplication.
function(verbando_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    set(main verbando_testmain)
    if(ARG_GUI)
        set(main verbando_testmain_gui)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${main} ${ARG_LIBS} verbando_warnings
        GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        VERBANDO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
        VERBANDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VERBANDO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()

# verbando_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(verbando_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} verbando_warnings benchmark::benchmark)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
    target_compile_definitions(${name} PRIVATE
        VERBANDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VERBANDO_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()
