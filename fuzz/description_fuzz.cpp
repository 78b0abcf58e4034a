// The parameter description table and its grammar: a table of any text is
// indexed, every command of it looked up, and the answers to it reduced to
// their values with it.
#include "fuzzing.h"

#include "core/modeltable.h"
#include "core/modemtext.h"
#include "params/description.h"

namespace {

using namespace z7;

QList<QByteArray> tableLines(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

void lookUp(const DescriptionIndex &index, const QByteArray &command, qsizetype longestLine)
{
    const TParaData data = index.getParameterData(command, "value");
    Z7_CHECK(data.astrParaValue == "value");
    Z7_CHECK(data.ptype <= ptStr);
    Z7_CHECK(data.astrKeyName.size() <= longestLine);
    Z7_CHECK(data.astrUnit.size() <= longestLine);
    Z7_CHECK(data.astrInfo.size() <= longestLine);
    if (data.astrKeyName.isEmpty() && data.ptype == ptNil)
        return;
    // What it found is a line of the index that begins with the command.
    bool found = false;
    for (const QString &line : index.lines())
        found = found || line.startsWith(fromModem(command));
    Z7_CHECK(found);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    z7::fuzz::startApplication<QCoreApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    z7::fuzz::Input input(data, size);
    const QByteArray command = input.bytes(input.byte() % 32);
    const QList<QByteArray> table = tableLines(input.rest());
    const QList<QByteArray> lines = descriptionLines(table);
    const DescriptionIndex index(table);
    Z7_CHECK(index.lines().size() == lines.size());
    qsizetype longest = 0;
    for (const QByteArray &line : lines) {
        Z7_CHECK(!line.isEmpty() && line == line.trimmed() && !line.startsWith(';') && !line.contains("-EOF-"));
        longest = std::max(longest, line.size());
    }
    // The index is sorted without letter case.
    for (qsizetype i = 1; i < index.lines().size(); ++i)
        Z7_CHECK(index.lines()[i - 1].compare(index.lines()[i], Qt::CaseInsensitive) <= 0);

    lookUp(index, command, longest);
    for (const ModelInfo &model : allModels()) {
        for (const QByteArray &listed : commandsForModem(table, model.type)) {
            lookUp(index, listed, longest);
            const QString text = fromModem(listed);
            const QString key = rowKey(submenuText(text), commandText(text));
            Z7_CHECK(key == text || submenuText(text) == u">");
            const QByteArray value = extractAnswerValue(index, listed, "cmd: \r\n" + listed + ": ON\r\ncmd: ");
            Z7_CHECK(!value.contains('\r') && !value.contains('\n'));
        }
    }
    for (const QByteArray &line : lines) {
        for (const ModelInfo &model : allModels())
            getParameterForModem(line, model.type);
    }
    return 0;
}
