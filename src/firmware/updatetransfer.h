#pragma once

#include "firmware/updatestep.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <memory>

namespace z7 {

class ClockTimer;
class FirmwareImage;
class JobProgress;
class ModemSession;

// The image into the flash, sector by sector: the sector count goes out,
// then each sector as soon as the ACK of the one before has come and the
// line has stayed quiet for a moment; the rest of the last sector is zero.
// The wait for an ACK grows by the sector's time on the line. The progress
// shows the bytes and sectors sent.
class SectorTransfer
{
public:
    // What a serial line at 115200 baud 8N1 carries in a second. A sector's
    // ACK can only come once the sector has crossed such a line.
    static constexpr int lineBytesPerSecond = 11520;
    // How long the line must stay quiet after a sector's ACK before the
    // next sector goes out: a second byte behind the ACK is still seen.
    static constexpr int ackGuardMs = 2;

    enum class State {
        NotStarted,    // no sector count sent in this update
        AwaitingAck,   // the count or a sector is out
        Ended          // every sector acknowledged, or the update ended before
    };

    // `tickMs`: the tick of the session that counts the waits.
    SectorTransfer(JobProgress &progress, int tickMs);
    ~SectorTransfer();
    SectorTransfer(const SectorTransfer &) = delete;
    SectorTransfer &operator=(const SectorTransfer &) = delete;

    // "Byte %d of %d / Sector %d of %d".
    static QString progressText(qint64 bytesDone, qint64 bytes, qint64 sectorsDone, qint64 sectors);
    // Ticks to wait for the ACK of one sector.
    static int sectorWaitTicks(int sectorSize, int tickMs);

    // A new update: nothing sent.
    void reset();
    // Sends the sector count for `image` in sectors of `sectorSize` bytes.
    UpdateStep start(ModemSession &session, FirmwareImage &image, int sectorSize, qint64 sectors);
    // The count's or the last sector's answer has come: the next sector,
    // the end after the last one, or an abort.
    UpdateStep sendNextSector();
    // The update ends or aborts: what the loader says counts no more.
    void halt();

    State state() const { return m_state; }
    qint64 bytesDone() const { return m_bytesDone; }
    qint64 sectorsDone() const { return m_sectorsDone; }
    int sectorSize() const { return static_cast<int>(m_sector.size()); }
    // When the sector count went out (on the session's clock).
    qint64 startMs() const { return m_startMs; }

private:
    void answerArrived();
    void ackGuardPassed();
    void showProgress();

    JobProgress &m_progress;
    const int m_tickMs;
    State m_state = State::NotStarted;
    ModemSession *m_session = nullptr;
    FirmwareImage *m_image = nullptr;
    qint64 m_sectors = 0;
    qint64 m_bytesDone = 0;
    qint64 m_sectorsDone = 0;
    qint64 m_startMs = 0;
    QByteArray m_sector;
    std::unique_ptr<ClockTimer> m_ackGuard;
    QMetaObject::Connection m_answerGrew;
};

} // namespace z7
