/*
 * Builds the byte strings that tests feed to the device as host commands. A frame is a text head
 * and CR LF, and the block and program frames carry a binary body closed by its sum8() byte in
 * between.
 */
#pragma once

#include <cstdint>
#include <string>

// Command frames as the host writes them, built independently of the stand-in's code.
namespace deviceframes {

inline std::string sum8(const std::string &bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<std::uint8_t>(c);
    return std::string(1, static_cast<char>(sum & 0xFF));
}

inline std::string connect()
{
    return "AT+Connect\r\n";
}
inline std::string check()
{
    return "CN+CheckLib\r\n";
}

inline std::string blockPayload(std::uint32_t address, const std::string &data32)
{
    std::string payload;
    // Low byte first: block 175 starts at 5600, which is 0x15E0, so its address goes out as E0 15
    // 00 00.
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<char>((address >> (8 * i)) & 0xFF));
    return payload + data32;
}

inline std::string block(int index, const std::string &data32)
{
    const auto payload = blockPayload(static_cast<std::uint32_t>(index) * 32, data32);
    // With 32 data bytes the frame is 11 + 36 + 1 + 2 = 50 bytes long.
    return "CN+Write32B" + payload + sum8(payload) + "\r\n";
}

inline std::string program(std::uint32_t id)
{
    std::string body{'\0', '\0'};
    // High byte first, the opposite of the block address.
    for (int shift = 24; shift >= 0; shift -= 8)
        body.push_back(static_cast<char>((id >> shift) & 0xFF));
    return "AT+ProgramOne" + body + sum8(body) + "\r\n";
}

// 32 bytes: seed, seed + 1, ... (wrapping).
inline std::string ramp(int seed)
{
    std::string data;
    for (int i = 0; i < 32; ++i)
        data.push_back(static_cast<char>((seed + i) & 0xFF));
    return data;
}

} // namespace deviceframes
