// The registry walk of the Windows port listing, against Ports-class devices
// that each case adds under the device registry (wine has none of its own).
#include "flasher/serial/ComPorts.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t *const EnumRoot = L"SYSTEM\\CurrentControlSet\\Enum";
// Sorts after every enumerator the system has, so its ports come last.
const wchar_t *const TestEnumerator = L"ZZZSerialListingTest";
const wchar_t *const PortsClass = L"{4d36e978-e325-11ce-bfc1-08002be10318}";

struct Value
{
    const wchar_t *name;
    DWORD type; // REG_SZ, REG_EXPAND_SZ or REG_DWORD (its text ignored)
    std::wstring text;
};

struct Instance
{
    std::wstring path; // below the test's enumerator: device\instance for a real one
    std::vector<Value> values;
};

Instance port(const std::wstring &path, const std::wstring &friendlyName)
{
    return {path, {{L"ClassGUID", REG_SZ, PortsClass}, {L"FriendlyName", REG_SZ, friendlyName}}};
}

struct ListingCase
{
    const char *name;
    std::vector<Instance> instances;
    std::vector<std::string> listed; // after the system's own ports
};

class ComPortsRegistry : public ::testing::TestWithParam<ListingCase>
{
protected:
    void SetUp() override
    {
        removeTestDevices();
        m_systemPorts = ListSerialPorts();
    }
    void TearDown() override { removeTestDevices(); }

    static void removeTestDevices()
    {
        HKEY root = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, EnumRoot, 0, KEY_ALL_ACCESS, &root) == ERROR_SUCCESS) {
            RegDeleteTreeW(root, TestEnumerator);
            RegCloseKey(root);
        }
    }

    static bool add(const Instance &instance)
    {
        std::wstring path = std::wstring(EnumRoot) + L"\\" + TestEnumerator;
        if (!instance.path.empty())
            path += L"\\" + instance.path;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        bool ok = true;
        for (const Value &v : instance.values) {
            const DWORD number = 1;
            const BYTE *data = v.type == REG_DWORD ? reinterpret_cast<const BYTE *>(&number)
                                                   : reinterpret_cast<const BYTE *>(v.text.c_str());
            const DWORD size =
                v.type == REG_DWORD ? DWORD(sizeof number) : DWORD((v.text.size() + 1) * sizeof(wchar_t));
            ok = ok && RegSetValueExW(key, v.name, 0, v.type, data, size) == ERROR_SUCCESS;
        }
        RegCloseKey(key);
        return ok;
    }

    std::vector<std::string> m_systemPorts;
};

TEST_P(ComPortsRegistry, ListsPortsByTheirFriendlyNames)
{
    for (const Instance &instance : GetParam().instances)
        ASSERT_TRUE(add(instance)) << "cannot add a test device to the registry";
    std::vector<std::string> want = m_systemPorts;
    want.insert(want.end(), GetParam().listed.begin(), GetParam().listed.end());
    EXPECT_EQ(ListSerialPorts(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortsRegistry,
    ::testing::Values(
        ListingCase{"NoPortsClassDevice",
                    {{L"Modem\\0000",
                      {{L"ClassGUID", REG_SZ, L"{4d36e96d-e325-11ce-bfc1-08002be10318}"},
                       {L"FriendlyName", REG_SZ, L"Modem (COM3)"}}}},
                    {}},
        ListingCase{"OnePort", {port(L"VID_0403\\0000", L"USB Serial Port (COM7)")}, {"COM7"}},
        // A re-installed adapter: listed (and tried) twice, in registry order.
        ListingCase{"DuplicatesKeptInRegistryOrder",
                    {port(L"VID_0403\\0000", L"USB Serial Port (COM5)"),
                     port(L"VID_0403\\0001", L"USB Serial Port (COM5)"),
                     port(L"VID_1A86\\0000", L"USB-SERIAL CH340 (COM4)")},
                    {"COM5", "COM5", "COM4"}},
        ListingCase{
            "TwoDigitNumberKeptWhole", {port(L"PNP0501\\1", L"Communications Port (COM12)")}, {"COM12"}},
        ListingCase{"UpperCaseClassMatches",
                    {{L"PNP0501\\1",
                      {{L"ClassGUID", REG_SZ, L"{4D36E978-E325-11CE-BFC1-08002BE10318}"},
                       {L"FriendlyName", REG_SZ, L"Communications Port (COM1)"}}}},
                    {"COM1"}},
        ListingCase{"WithoutFriendlyNameNotListed",
                    {{L"PNP0501\\1", {{L"ClassGUID", REG_SZ, PortsClass}}},
                     port(L"PNP0501\\2", L"Communications Port (COM2)")},
                    {"COM2"}},
        ListingCase{"ExpandableFriendlyNameNotListed",
                    {{L"PNP0501\\1",
                      {{L"ClassGUID", REG_SZ, PortsClass},
                       {L"FriendlyName", REG_EXPAND_SZ, L"Communications Port (COM1)"}}}},
                    {}},
        // The markers are matched as written: "(com3)" has none.
        ListingCase{"LowerCaseMarkerNotListed", {port(L"PNP0501\\1", L"Port (com3)")}, {}},
        // Names without "(COM" (printer ports), or with no ")" after it, name
        // no port that could be opened: left out.
        ListingCase{"WithoutMarkerNotListed", {port(L"PNP0400\\1", L"Printer Port (LPT1)")}, {}},
        ListingCase{"WithoutClosingMarkerNotListed",
                    {port(L"PNP0501\\1", L"Communications Port (COM9"),
                     port(L"PNP0501\\2", L"Communications Port (COM2)")},
                    {"COM2"}},
        // A class that is not text is no port; the walk goes on.
        ListingCase{
            "ClassNotTextNotListed",
            {{L"PNP0501\\1", {{L"ClassGUID", REG_DWORD, L""}, {L"FriendlyName", REG_SZ, L"Port (COM1)"}}},
             port(L"PNP0501\\2", L"Port (COM2)")},
            {"COM2"}},
        // Only the third level below the enumerators holds instances.
        ListingCase{"OtherLevelsNotLooked",
                    {port(L"", L"Port (COM1)"), port(L"PNP0501", L"Port (COM2)"),
                     port(L"PNP0501\\1\\Sub", L"Port (COM3)")},
                    {}},
        // The name is handed on as UTF-8, whatever the system's code page.
        ListingCase{"NameInUtf8",
                    {port(L"PNP0501\\1", L"Port s\u00e9rie (COM\u00e46)")},
                    {"COM\xc3\xa4"
                     "6"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
