#pragma once

#include "core/busylock.h"
#include "firmware/firmwarepage.h"
#include "firmware/firmwareupdate.h"
#include "firmware/webupdate.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "support/simmodemonsocket.h"
#include "support/simmodemonclock.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <type_traits>

namespace z7::test {

constexpr char ack = 0x06;
constexpr char nak = 0x15;

// An image of `size` bytes, every byte value in it (FF too), dated `date`
// in bytes 12-15.
inline QByteArray firmwareImage(int size, const QDate &date)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    const auto word = static_cast<quint16>(date.day() | date.month() << 5 | (date.year() - 1980) << 9);
    if (size >= 16) {
        bytes[14] = static_cast<char>(word & 0xFF);
        bytes[15] = static_cast<char>(word >> 8);
    }
    return bytes;
}

// The image as the flash holds it: zero-filled to whole sectors.
inline QByteArray zeroFilled(QByteArray image, int sectorSize)
{
    const qsizetype rest = image.size() % sectorSize;
    if (rest != 0)
        image.append(sectorSize - rest, '\0');
    return image;
}

// The start of `reason` in upper case, as the result's details begin.
inline QString capitalised(QString reason)
{
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return reason;
}

// A firmware update against the simulated KR-330 (flash AT29C020 dated
// 15 January 2024) with the FIRMWARE page showing it, and what it shows
// recorded; the modem reached through `Sim` (SimModemOnSocket: over TCP or its
// pseudo-terminal; SimModemOnClock: straight, on the hand-driven clock).
template <class Sim>
class FirmwareParts
{
public:
    using Ms = typename Sim::Ms;

    explicit FirmwareParts(LinkKind kind)
        : sim(kind)
    {
        const JobProgress &progress = update.progress();
        QObject::connect(&progress, &JobProgress::statusChanged, [this](const QString &s) { statuses.append(s); });
        QObject::connect(&progress, &JobProgress::actionChanged, [this](const QString &s) { progressTexts.append(s); });
        QObject::connect(&progress, &JobProgress::maximumChanged, [this](int maximum) { range = maximum; });
        QObject::connect(&progress, &JobProgress::positionChanged, [this](int position) { positions.append(position); });
        QObject::connect(&update, &FirmwareUpdate::finished, [this] { ++finishedCount; });
        QObject::connect(&sim.link.conversation(), &ModemConversation::busyChanged, &busy, &BusyLock::setLocked);
    }

    QString writeImage(const QByteArray &bytes, const QString &name = QStringLiteral("KR330_217.kr3"))
    {
        const QString file = dir.filePath(name);
        writeFile(file, bytes);
        return file;
    }

    // Connects, starts the update and waits for its end.
    bool run(const QString &file, Ms limit = Ms{30000})
    {
        if (!sim.connect() || !update.startUpdate(file))
            return false;
        return sim.runUntil([this] { return !update.isRunning(); }, limit);
    }

    // The end path ran once: file closed (and free for the next update),
    // answers no longer collected, the modem conversation released.
    void expectEndedCleanly(const QString &file)
    {
        ASSERT_FALSE(statuses.isEmpty());
        EXPECT_EQ(statuses.last(), QStringLiteral("UPDATE: END"));
        EXPECT_EQ(update.state(), sufEnd);
        EXPECT_EQ(finishedCount, 1);
        EXPECT_FALSE(update.imageOpen());
        EXPECT_FALSE(update.isRunning());
        EXPECT_FALSE(sim.link.conversation().isBusy());
        FirmwareImage again;
        EXPECT_EQ(again.open(file, ".kr3"), FirmwareImage::Check::Ok);
    }

    // The terminal gets what the modem says again.
    bool modemAnswersOnTheTerminal()
    {
        sim.terminal.clear();
        if (!sim.type("ANotch"))
            return false;
        return sim.runUntil([this] { return sim.terminal.endsWith("ANotch: OFF\r\ncmd: "); }, Ms{5000});
    }

    // Whether what the modem got is seen: over Telnet, or on the clock on either link.
    bool seesModemBytes() const { return onClock || sim.kind == LinkKind::Lan; }
    const QByteArray &modemReceived() const
    {
        if constexpr (onClock)
            return sim.side.received;
        else
            return sim.modemReceived;
    }

    // What the modem got from the update command on.
    QByteArray updateBytes() const
    {
        const qsizetype at = modemReceived().indexOf("UPDATE\r");
        return at < 0 ? QByteArray() : modemReceived().mid(at);
    }

    QString lastEvent() const { return sim.messages().isEmpty() ? QString() : sim.messages().last(); }
    QString pageLabel(const char *name) const { return page.findChild<QLabel *>(QLatin1String(name))->text(); }

    // How the update ended, alike on the page, in the last box (an error box
    // when it failed) and in the last line of the event log, which ends with
    // what it means for the modem's flash.
    void expectResult(UpdateResult::Kind kind)
    {
        const UpdateResult &result = update.updateResult();
        EXPECT_EQ(result.kind(), kind);
        EXPECT_EQ(pageLabel("lblUpdResult"), result.text());
        ASSERT_FALSE(sim.dialogs.boxes.isEmpty());
        EXPECT_EQ(sim.dialogs.boxes.last().kind,
                  kind == UpdateResult::Kind::Failed ? QStringLiteral("error") : QStringLiteral("info"));
        EXPECT_EQ(sim.dialogs.boxes.last().text, result.text(QStringLiteral("\n\r")));
        if (kind == UpdateResult::Kind::Done) {
            EXPECT_TRUE(lastEvent().startsWith(QStringLiteral("0FIRMWARE UPDATE: done: "))) << lastEvent().toStdString();
            EXPECT_TRUE(result.meaning.isEmpty());
        } else {
            EXPECT_TRUE(lastEvent().endsWith(result.meaning)) << lastEvent().toStdString();
            EXPECT_EQ(result.meaning, QLatin1String(result.sectorsDone > 0 ? UpdateResult::incompleteFlash
                                                                           : UpdateResult::flashUnchanged));
        }
    }

    static constexpr bool onClock = std::is_same_v<Sim, SimModemOnClock>;

    QTemporaryDir dir;
    Sim sim;
    ModemIdentifier &identifier = sim.modem.identifier();
    FirmwareUpdate &update = sim.modem.firmware();
    BusyLock busy;
    WebUpdate web{QString(), dir.filePath(QStringLiteral("webupdate/")), sim.log};
    FirmwarePage page{{web, update, sim.modem.jobs(), busy, QString()}};
    QStringList statuses;
    QStringList progressTexts;
    QList<int> positions;
    int range = -1;
    int finishedCount = 0;
};

using FirmwareOnSocketFixture = FirmwareParts<SimModemOnSocket>;
using FirmwareOnClockFixture = FirmwareParts<SimModemOnClock>;

inline const QDate imageDate(2025, 6, 1);   // newer than the simulated flash

} // namespace z7::test
