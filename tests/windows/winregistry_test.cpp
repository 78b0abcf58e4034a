/*
 * Builds a small key tree in the real registry and reads it back through the RegistryReader that
 * createSystemRegistry returns. The fixture writes with the Windows API directly, so the reader is
 * checked against data it did not write itself. The last test leaves the fixture aside and looks
 * for a configured port in the system's own port list.
 */
#include "link/registryports.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace z7 {
namespace {

// Keys of the test's own below the local machine root, removed afterwards.
class SystemRegistry : public ::testing::Test
{
protected:
    static constexpr const wchar_t *root = L"Software\\Z7configTest";

    void SetUp() override
    {
        // Clears what an interrupted run may have left; the result is ignored because the key is
        // normally absent.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, root);
        setText(L"Software\\Z7configTest\\Ports", L"\\Device\\Serial0", L"COM1");
        setText(L"Software\\Z7configTest\\Ports", L"\\Device\\VCP0", L"COM12");
        setText(L"Software\\Z7configTest\\Enum\\USB\\0000", L"FriendlyName", L"USB Serial Port (COM12)");
        // The literal's eight bytes plus its closing zero make the nine that setBinary's parameter
        // type demands.
        setBinary(L"Software\\Z7configTest\\Enum\\BT\\0", L"AssocBdAddr", "\x55\x44\x33\x22\x11\x00\x00\x00");
        createKey(L"Software\\Z7configTest\\Enum\\Empty");
    }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, root); }

    // Opens the key if it exists, otherwise creates it with any missing parents. A failure is
    // recorded without ending the test, since the fatal assertions cannot be used in a function
    // that returns a value.
    static HKEY createKey(const wchar_t *path)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            ADD_FAILURE() << "cannot create a registry key";
        return key;
    }
    static void setText(const wchar_t *path, const wchar_t *name, const wchar_t *text)
    {
        HKEY key = createKey(path);
        // The size is in bytes and includes the closing zero: "COM1" gives (4 + 1) * 2 = 10.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                       static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    static void setBinary(const wchar_t *path, const wchar_t *name, const char (&bytes)[9])
    {
        HKEY key = createKey(path);
        // Stores 8 of the 9 array bytes, leaving out the literal's closing zero.
        RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE *>(bytes), 8);
        RegCloseKey(key);
    }

    std::unique_ptr<RegistryReader> registry = createSystemRegistry();
};

TEST_F(SystemRegistry, ReadsKeysValuesAndTheirData)
{
    // Backslashes before and after the path must make no difference.
    EXPECT_TRUE(registry->keyExists(QStringLiteral("\\Software\\Z7configTest\\Enum\\")));
    EXPECT_FALSE(registry->keyExists(QStringLiteral("Software\\Z7configTest\\Missing")));
    QStringList subKeys = registry->subKeyNames(QStringLiteral("Software\\Z7configTest\\Enum"));
    // The registry promises no order for its names, so they are sorted before the comparison.
    subKeys.sort();
    EXPECT_EQ(subKeys, (QStringList{QStringLiteral("BT"), QStringLiteral("Empty"), QStringLiteral("USB")}));
    EXPECT_TRUE(registry->subKeyNames(QStringLiteral("Software\\Z7configTest\\Enum\\Empty")).isEmpty());
    // A missing key and an empty one both give an empty list; keyExists is what tells them apart.
    EXPECT_TRUE(registry->subKeyNames(QStringLiteral("Software\\Z7configTest\\Missing")).isEmpty());

    QStringList values = registry->valueNames(QStringLiteral("Software\\Z7configTest\\Ports"));
    values.sort();
    EXPECT_EQ(values, (QStringList{QStringLiteral("\\Device\\Serial0"), QStringLiteral("\\Device\\VCP0")}));
    EXPECT_EQ(registry->stringValue(QStringLiteral("Software\\Z7configTest\\Ports"), QStringLiteral("\\Device\\VCP0")),
              QStringLiteral("COM12"));
    EXPECT_EQ(registry->stringValue(QStringLiteral("Software\\Z7configTest\\Enum\\USB\\0000\\"),
                                    QStringLiteral("FriendlyName")),
              QStringLiteral("USB Serial Port (COM12)"));
    // The expected value needs its length of 8: taken as a plain C string it would end at the
    // first zero, after five bytes.
    EXPECT_EQ(registry->binaryValue(QStringLiteral("Software\\Z7configTest\\Enum\\BT\\0"), QStringLiteral("AssocBdAddr")),
              QByteArray("\x55\x44\x33\x22\x11\x00\x00\x00", 8));
}

// A reader's caller gets an empty result, not an error, for a missing value, a missing key or data
// of another type.
TEST_F(SystemRegistry, MissingOrForeignValuesReadAsEmpty)
{
    const QString ports = QStringLiteral("Software\\Z7configTest\\Ports");
    EXPECT_TRUE(registry->stringValue(ports, QStringLiteral("Nothing")).isEmpty());
    EXPECT_TRUE(registry->binaryValue(ports, QStringLiteral("Nothing")).isEmpty());
    EXPECT_TRUE(registry->stringValue(QStringLiteral("Software\\Z7configTest\\Enum\\BT\\0"),
                                      QStringLiteral("AssocBdAddr"))
                    .isEmpty());   // binary data is no text
    EXPECT_TRUE(registry->valueNames(QStringLiteral("Software\\Z7configTest\\Missing")).isEmpty());
}

TEST(SystemPortList, ListsThePortOfTheSimulatedModem)
{
    const QString port = qEnvironmentVariable("Z7_TEST_SERIAL_PORT");
    if (port.isEmpty())
        GTEST_SKIP() << "Z7_TEST_SERIAL_PORT names no port";
    const QStringList entries = comPortEntries(*createSerialPortSource());
    // On failure the message shows the entries that were found, joined by bars.
    EXPECT_GE(indexOfComPortName(entries, port), 0) << qPrintable(entries.join(u'|'));
}

} // namespace
} // namespace z7
