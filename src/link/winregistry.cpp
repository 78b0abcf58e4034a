// The registry of the local machine through the Win32 registry functions.
#include "link/registryports.h"

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

namespace z7 {

namespace {
// One key opened read-only; closed with the object.
class OpenKey
{
public:
    // Outer backslashes are stripped because the registry call expects a path relative to the root
    // key: "\A\B\" becomes "A\B". A missing key and a denied one both leave the object false.
    explicit OpenKey(const QString &path)
    {
        QString relative = path;
        while (relative.startsWith(u'\\'))
            relative.remove(0, 1);
        while (relative.endsWith(u'\\'))
            relative.chop(1);
        const std::wstring name = relative.toStdWString();
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    explicit operator bool() const { return m_key != nullptr; }
    HKEY handle() const { return m_key; }

    // The value's type and data; nullopt when it does not exist.
    std::optional<std::pair<DWORD, QByteArray>> value(const QString &name) const
    {
        if (!m_key)
            return std::nullopt;
        const std::wstring valueName = name.toStdWString();
        DWORD type = 0;
        DWORD size = 0;
        // The first call asks only for the size, the second fetches the data. A value that grows
        // in between makes the second call fail and counts as missing.
        if (RegQueryValueExW(m_key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        QByteArray data(static_cast<qsizetype>(size), '\0');
        if (RegQueryValueExW(m_key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size)
            != ERROR_SUCCESS)
            return std::nullopt;
        // The value may have shrunk since the size was asked; the second call reports what it
        // really wrote.
        data.truncate(static_cast<qsizetype>(size));
        return std::make_pair(type, data);
    }

private:
    HKEY m_key = nullptr;
};

// Keeps no key open between calls: each method opens the path, reads and closes it again. A key
// that cannot be opened gives an empty result, not an error.
class SystemRegistry : public RegistryReader
{
public:
    bool keyExists(const QString &path) const override { return static_cast<bool>(OpenKey(path)); }

    QStringList subKeyNames(const QString &path) const override
    {
        QStringList names;
        const OpenKey key(path);
        wchar_t name[256];   // the longest key name the registry allows, with its end
        // An unopened key skips the loop. Any failure ends it, normally the one for no more
        // entries, and the names gathered so far are returned.
        for (DWORD index = 0; key; ++index) {
            // Set anew each round: the call takes the buffer's capacity here and replaces it with
            // the name's length, without the terminator. Left at 4 after "COM3", it would make a
            // longer next name fail.
            DWORD length = sizeof name / sizeof name[0];
            if (RegEnumKeyExW(key.handle(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.append(QString::fromWCharArray(name, static_cast<qsizetype>(length)));
        }
        return names;
    }

    QStringList valueNames(const QString &path) const override
    {
        QStringList names;
        const OpenKey key(path);
        std::vector<wchar_t> name(16384);   // the longest value name the registry allows
        for (DWORD index = 0; key; ++index) {
            // Capacity going in, name length coming out, as in subKeyNames().
            DWORD length = static_cast<DWORD>(name.size());
            if (RegEnumValueW(key.handle(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr)
                != ERROR_SUCCESS)
                break;
            names.append(QString::fromWCharArray(name.data(), static_cast<qsizetype>(length)));
        }
        return names;
    }

    QString stringValue(const QString &path, const QString &name) const override
    {
        const auto value = OpenKey(path).value(name);
        // Numbers and binary data are not turned into text; they read as empty, like a missing
        // value.
        if (!value || (value->first != REG_SZ && value->first != REG_EXPAND_SZ))
            return {};
        const QByteArray &data = value->second;
        // The registry counts bytes, the string counts characters: "COM3" stored with its
        // terminator is 10 bytes, so 5 characters, cut to 4 below.
        QString text = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(data.constData()),
                                               data.size() / static_cast<qsizetype>(sizeof(wchar_t)));
        const qsizetype end = text.indexOf(QChar(0));   // the stored string usually ends in one
        return end < 0 ? text : text.left(end);
    }

    // Returns the raw bytes whatever the value's type; a missing value and one without data look
    // the same.
    QByteArray binaryValue(const QString &path, const QString &name) const override
    {
        const auto value = OpenKey(path).value(name);
        return value ? value->second : QByteArray();
    }
};
} // namespace

// The caller owns the reader, and sees it only through the RegistryReader interface.
std::unique_ptr<RegistryReader> createSystemRegistry()
{
    return std::make_unique<SystemRegistry>();
}

} // namespace z7
