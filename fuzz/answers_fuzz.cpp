// The modem's answers: the bare value of a parameter's answer and the
// records of the identification answer. The first byte chooses the parser;
// for a value the command comes before the first NUL (none: the byte
// chooses one of the table), the answer after it.
#include "fuzzing.h"

#include "core/modeltable.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "params/description.h"

namespace {

using namespace z7;

const ParameterDescriptions &descriptions()
{
    static const ParameterDescriptions built;
    return built;
}

// Every command of the table, and two that are not in it.
const QList<QByteArray> &commands()
{
    static const QList<QByteArray> all = [] {
        QList<QByteArray> list = commandsForModem(descriptions().table, kr330Model().type);
        list << "NOSUCH" << "";
        return list;
    }();
    return all;
}

bool isOneLine(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n');
}

void answerValue(const QByteArray &command, const QByteArray &answer)
{
    const QByteArray value = extractAnswerValue(descriptions().index, command, answer);
    Z7_CHECK(isOneLine(value));
    if (command == "PACket Baud")
        return;   // its forms map to other words, its unmapped line is returned as it came
    Z7_CHECK(value == value.trimmed());
    Z7_CHECK(value == "1" || value == "0" || answer.contains(value));
}

void identification(quint8 choice, const QByteArray &answer)
{
    TModemData data;
    data.bytKvtTyp = 99;   // whatever an earlier identification left
    const quint32 mask = choice & 1 ? defaultIdentificationMask : 0;
    const IdentificationResult result = parseIdentification(answer, mask, data);
    Z7_CHECK(result.lines.size() <= answer.count('\n') + answer.count('\r') + 1);
    const ModelInfo *model = modelOfType(data.bytKvtTyp);
    if (data.bytKvtTyp != 99) {
        // A model record names a known model whole, or none at all.
        Z7_CHECK(data.bytKvtTyp == 0 || model != nullptr);
        Z7_CHECK((data.bytKvtTyp == 0) == data.astrFlashFileExt.isEmpty());
        if (model != nullptr)
            Z7_CHECK(data.astrKvtTyp == model->name && data.achrKvtTyp == model->letter);
    }
    for (const QByteArray *field : {&data.astrKvtSerNr, &data.astrBtKey, &data.astrKvtFirmVer, &data.astrKvtBiosVer,
                                    &data.astrKvtFirmAttr}) {
        Z7_CHECK(isOneLine(*field));
        Z7_CHECK(field->size() <= answer.size());
    }
    Z7_CHECK(!result.error.contains(u'\r') && !result.error.contains(u'\n'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    z7::fuzz::startApplication<QCoreApplication>(argc, argv);
    Z7_CHECK(commands().size() > 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    z7::fuzz::Input input(data, size);
    const quint8 choice = input.byte();
    const QByteArray rest = input.rest();
    const qsizetype nul = rest.indexOf('\0');
    if (choice & 0x80)
        identification(choice, rest);
    else if (nul < 0)
        answerValue(commands()[choice % commands().size()], rest);
    else
        answerValue(rest.left(nul), rest.mid(nul + 1));
    return 0;
}
