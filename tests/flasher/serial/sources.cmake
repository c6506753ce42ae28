# The serial tests that run on every system, with the device end of each, as
# absolute paths. The project's serial_tests and the Windows cross build run
# under wine both take them from here, so the two cannot drift apart.
set(_serial_tests_dir ${CMAKE_CURRENT_LIST_DIR})
set(SERIAL_BACKEND_TEST_SOURCES
    DeviceEnd.h
    ReadTimerTest.cpp
    SerialPortTest.cpp
)
set(SERIAL_BACKEND_TEST_POSIX_SOURCES
    DeviceEndPosix.cpp
    PtyPair.h
    PtySpeed.cpp PtySpeed.h
)
set(SERIAL_BACKEND_TEST_WIN32_SOURCES
    DeviceEndWin32.cpp
    ComPortsWin32Test.cpp
)
foreach(_list SERIAL_BACKEND_TEST_SOURCES SERIAL_BACKEND_TEST_POSIX_SOURCES SERIAL_BACKEND_TEST_WIN32_SOURCES)
    list(TRANSFORM ${_list} PREPEND ${_serial_tests_dir}/)
endforeach()
