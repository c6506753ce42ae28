// Links the Windows serial layer and exercises what needs no port: the port
// listing and the open failure of a name that does not exist.
#include "ComPorts.h"
#include "SerialPort.h"

#include <cstdio>

int main()
{
    for (const std::string &port : ListSerialPorts())
        std::printf("%s\n", port.c_str());
    auto port = zorv::createSerialPort();
    const bool refused = port->open("COM250") != zorv::SerialPort::OpenResult::Ok;
    std::printf("open COM250: %s\n", refused ? "refused" : "opened");
    return refused ? 0 : 1;
}
