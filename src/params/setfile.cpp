#include "params/setfile.h"

#include "core/fileutil.h"
#include "core/modeltable.h"
#include "core/textutil.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace z7 {

quint8 KeyStream::nextKeyByte()
{
    for (int step = 0; step < 8; ++step) {
        const quint64 feedback = ((m_register >> 62) ^ m_register) & 1U;
        m_register = (m_register << 1) | feedback;
    }
    return static_cast<quint8>(m_register & 0xFFU);
}

QByteArray KeyStream::scramble(QByteArray bytes)
{
    for (char &byte : bytes)
        byte = static_cast<char>(static_cast<quint8>(byte) ^ nextKeyByte());
    return bytes;
}

void csvAppendField(const QString &field, QString &line)
{
    QString text = trimControls(field);
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'"') {
            text.insert(i, u'"');
            ++i;   // skip the inserted quote
        }
    }
    const QString quoted = u'"' + text + u'"';
    line = line.isEmpty() ? quoted : line + u';' + quoted;
}

QString csvField(int n, const QString &lineText)
{
    const QString line = trimControls(lineText);
    const qsizetype length = line.size();
    if (length == 0)
        return {};
    qsizetype start = 0;
    if (n > 0) {
        int separators = 0;
        bool quoted = false;
        qsizetype i = 0;
        for (bool found = false; !found;) {
            while (line[i] == u';' && !quoted) {
                ++separators;
                if (++i >= length)
                    return {};
                if (separators == n) {
                    found = true;
                    break;
                }
            }
            if (found)
                break;
            if (line[i] == u'"' && !quoted) {
                quoted = true;
                ++i;
            }
            if (i < length && line[i] == u'"' && quoted)
                quoted = false;
            if (++i >= length)
                return {};
        }
        start = i;
    }
    QString field;
    if (line[start] == u'"') {
        for (qsizetype j = start + 1; j < length; ++j) {
            if (line[j] == u'"' && (j == length - 1 || line[j + 1] == u';'))
                break;
            field += line[j];
        }
    } else {
        const qsizetype end = line.indexOf(u';', start);
        field = line.mid(start, end < 0 ? -1 : end - start);
    }
    for (qsizetype k = 0; k + 1 < field.size(); ++k) {
        if (field[k] == u'"' && field[k + 1] == u'"' && k + 1 != field.size() - 1)
            field.remove(k + 1, 1);
    }
    return field;
}

QByteArray setFileText(const QList<ParameterRow> &rows)
{
    QByteArray text;
    for (const ParameterRow &row : rows) {
        QString line;
        for (const QString &cell : {row.submenu, row.command, row.option, row.value})
            csvAppendField(cell, line);
        text += line.toLatin1() + "\r\n";
    }
    return text;
}

QString scrambleFile(const QString &input, const QString &output, quint64 seed)
{
    if (input.isEmpty())
        return {};
    QFile in(input);
    if (!in.exists())
        return QStringLiteral("Input Datei nicht gefunden...");
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(input, in.errorString());
    const QByteArray plain = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read %1: %2").arg(input, in.errorString());
    try {
        saveBytes(KeyStream(seed).scramble(plain), output);
    } catch (const FileError &error) {
        return error.message();
    }
    return {};
}

namespace {
// Removes the intermediate "~tmp" file on every way out.
class TemporaryFile
{
public:
    explicit TemporaryFile(QString name)
        : m_name(std::move(name))
    {
    }
    ~TemporaryFile() { deleteFileIfExists(m_name); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

QString decode(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (!encoding || *encoding == QStringConverter::Latin1)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// A set-file line: a quoted first field and nothing but printable characters.
bool looksLikeRow(const QString &line)
{
    if (!line.startsWith(u'"'))
        return false;
    for (QChar c : line) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    }
    return true;
}
} // namespace

QString saveSetFile(const QList<ParameterRow> &rows, const QString &fileName, quint64 seed)
{
    const TemporaryFile plain(fileName + QStringLiteral("~tmp"));
    try {
        saveBytes(setFileText(rows), plain.name());
    } catch (const FileError &error) {
        return error.message();
    }
    return scrambleFile(plain.name(), fileName, seed);
}

SetFileLoad loadSetFile(const QString &fileName, quint64 seed)
{
    SetFileLoad result;
    const TemporaryFile plain(fileName + QStringLiteral("~tmp"));
    result.error = scrambleFile(fileName, plain.name(), seed);
    if (!result.error.isEmpty())
        return result;
    QFile file(plain.name());
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read %1: %2").arg(plain.name(), file.errorString());
        return result;
    }
    const QString text = decode(file.readAll());
    const QString refused =
        QStringLiteral("%1 is not a parameter set file of this program: it is damaged, cut short or was written with "
                       "another key. The parameter table was not changed.")
            .arg(fileName);
    if (text.isEmpty()) {
        result.error = QStringLiteral("%1 holds no parameters. The parameter table was not changed.").arg(fileName);
        return result;
    }
    if (!text.endsWith(QStringLiteral("\r\n"))) {
        result.error = refused;
        return result;
    }
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (const QString &line : lines) {
        if (!looksLikeRow(line)) {
            result.error = refused;
            return result;
        }
        result.rows.append({csvField(0, line), csvField(1, line), csvField(2, line), csvField(3, line)});
    }
    return result;
}

SetFileKind setFileKind(quint8 modemType)
{
    const ModelInfo *model = modelOfType(modemType);
    if (!model || !model->setFileSuffix)
        return {QStringLiteral("Setting File|*.set"), QStringLiteral(".set")};
    const QString suffix = QString::fromLatin1(model->setFileSuffix);
    return {QStringLiteral("%1 setting file|*%2").arg(QLatin1String(model->name), suffix), suffix};
}

} // namespace z7
