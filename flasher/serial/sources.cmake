# The port layer's sources, by system, as absolute paths. The project's build
# and the Windows cross build of the serial tests both take them from here, so
# the two cannot drift apart.
set(_zorv_dir ${CMAKE_CURRENT_LIST_DIR})
set(ZORV_BACKEND_SOURCES
    SerialDefs.h
    SerialPort.h
    ReadTimer.cpp ReadTimer.h
    BlockQueue.cpp BlockQueue.h
    LinkThread.cpp LinkThread.h
    ComPorts.cpp ComPorts.h
)
set(ZORV_BACKEND_WIN32_SOURCES
    Win32SerialPort.cpp Win32SerialPort.h
    ComPortsWin32.cpp
)
set(ZORV_BACKEND_POSIX_SOURCES
    PosixSerialPort.cpp PosixSerialPort.h
    PosixPortState.cpp PosixPortState.h
    PosixLinkLoops.cpp
    PosixLineSettings.cpp PosixLineSettings.h
    PosixLineSpeed.cpp PosixLineSpeed.h
    PosixLineEvents.cpp PosixLineEvents.h
)
foreach(_list ZORV_BACKEND_SOURCES ZORV_BACKEND_WIN32_SOURCES ZORV_BACKEND_POSIX_SOURCES)
    list(TRANSFORM ${_list} PREPEND ${_zorv_dir}/)
endforeach()
