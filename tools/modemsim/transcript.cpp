#include "modemsim/transcript.h"

namespace z7::sim {

namespace {
// The part of `line` before a secret (the AES key, the Bluetooth pass key)
// as the modem reads those commands; empty when the line holds none. The
// modem takes whatever follows "AESKEY" as the key, and "BT PASSKEY" as
// whole words in any letter case.
QByteArray secretPrefix(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.size() > 6 && text.left(6).compare("AESKEY", Qt::CaseInsensitive) == 0)
        return "AESKEY ";
    const QByteArrayList words = text.simplified().split(' ');
    if (words.size() > 2 && words[0].compare("BT", Qt::CaseInsensitive) == 0
        && words[1].compare("PASSKEY", Qt::CaseInsensitive) == 0)
        return "BT PASSKEY ";
    return {};
}
} // namespace

bool Transcript::open(const QString &fileName)
{
    m_file.setFileName(fileName);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void Transcript::add(const QByteArray &commandLine)
{
    if (m_file.isOpen() && m_file.write(lineFor(commandLine) + '\n') > 0)
        m_file.flush();
}

QByteArray Transcript::lineFor(const QByteArray &commandLine)
{
    const QByteArray prefix = secretPrefix(commandLine);
    if (!prefix.isEmpty())
        return prefix + "<masked>";
    QByteArray line;
    for (const char c : commandLine) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\')
            line.append(c);
        else
            line.append("\\x").append(QByteArray::number(byte, 16).rightJustified(2, '0').toUpper());
    }
    return line;
}

} // namespace z7::sim
