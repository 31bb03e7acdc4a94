# The MinGW cross build (-DVERBANDO_WIN32_BACKEND_ONLY=ON with
# cmake/toolchains/x86_64-w64-mingw32.cmake): Qt for Windows is not needed
# here. It builds the Windows backend of the window seam, the fake chat
# client, the backend's tests and its benchmark as Windows programs; ctest
# runs the tests through Wine (scripts/test-win32 sets Wine up).
if(NOT WIN32)
    message(FATAL_ERROR "VERBANDO_WIN32_BACKEND_ONLY is for a Windows target; "
                        "use --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake")
endif()
enable_testing()
add_subdirectory(src/chatclient/win32)
add_subdirectory(tests/win32)
add_subdirectory(bench/win32)
