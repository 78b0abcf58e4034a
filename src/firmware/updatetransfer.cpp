/*
 * Sends an image to the loader one sector at a time, each step driven by the answer to the one
 * before. start() sends the count and arms the wait; sendNextSector() then checks the answer,
 * reads the file and sends, ends or aborts. Arriving bytes restart a short guard timer, and its
 * end ticks the session so that the next step need not wait for a regular tick. start() must come
 * before sendNextSector(), and the session and image must outlive the transfer, since plain
 * pointers to them are kept.
 */
#include "firmware/updatetransfer.h"

#include "core/clock.h"
#include "core/progress.h"
#include "firmware/imagecheck.h"
#include "firmware/loadertext.h"
#include "link/session.h"

#include <algorithm>

namespace z7 {

namespace {
using loader::ack;
using loader::hexText;
using Next = UpdateStep::Next;
} // namespace

SectorTransfer::SectorTransfer(JobProgress &progress, int tickMs)
    : m_progress(progress)
    , m_tickMs(tickMs)
{
}

SectorTransfer::~SectorTransfer()
{
    halt();
}

QString SectorTransfer::progressText(qint64 bytesDone, qint64 bytes, qint64 sectorsDone, qint64 sectors)
{
    return QStringLiteral("Byte %1 of %2 / Sector %3 of %4").arg(bytesDone).arg(bytes).arg(sectorsDone).arg(sectors);
}

int SectorTransfer::sectorWaitTicks(int sectorSize, int tickMs)
{
    // A sector of 4096 bytes needs 355 ms on the line; with a tick of 100 ms that adds 3 ticks to
    // the usual wait. The 64-bit product cannot overflow.
    const qint64 lineMs = static_cast<qint64>(sectorSize) * 1000 / lineBytesPerSecond;
    return AnswerWait::waitTicks + static_cast<int>(lineMs / tickMs);
}

void SectorTransfer::reset()
{
    halt();
    m_state = State::NotStarted;
    m_image = nullptr;
    m_sectors = m_bytesDone = m_sectorsDone = 0;
}

UpdateStep SectorTransfer::start(ModemSession &session, FirmwareImage &image, int sectorSize, qint64 sectors)
{
    // Drops the guard and signal connection of an earlier transfer, which would otherwise act on
    // this one too.
    halt();
    m_session = &session;
    m_image = &image;
    m_sectors = sectors;
    m_ackGuard = session.clock().createTimer();
    m_ackGuard->setSingleShot(true);
    m_ackGuard->onTimeout = [this] { ackGuardPassed(); };
    m_answerGrew = QObject::connect(&session, &ModemSession::answerGrew, [this] { answerArrived(); });

    // Cleared before sending, so that an old byte is not taken for the answer to the count.
    session.clearAnswer();
    // The count goes out high byte first behind the ACK: 300 sectors give 06 01 2C. Just 16 bits
    // are sent, so the caller has to refuse larger counts beforehand.
    const auto count = static_cast<quint16>(sectors);
    QByteArray bytes(1, ack);
    bytes.append(static_cast<char>(count >> 8)).append(static_cast<char>(count & 0xFF));
    session.send(bytes);
    m_progress.setMaximum(static_cast<int>(sectors));
    m_sectorsDone = m_bytesDone = 0;
    image.file().seek(0);
    m_sector = QByteArray(sectorSize, '\0');
    m_state = State::AwaitingAck;
    m_startMs = session.nowMs();
    session.wait().waitForLength(1);
    return UpdateStep::to(Next::AwaitAck);
}

// Every byte from the loader starts the guard anew: the next sector waits
// until the line has been quiet that long.
void SectorTransfer::answerArrived()
{
    if (m_state == State::AwaitingAck && !m_session->answer().isEmpty())
        m_ackGuard->start(ackGuardMs);
}

void SectorTransfer::ackGuardPassed()
{
    if (m_state != State::AwaitingAck)
        return;
    const AnswerWait &wait = m_session->wait();
    // An answer still too short for the current wait is left to that wait.
    if (!wait.isWaiting() || wait.isComplete(*m_session))
        m_session->tick();
}

UpdateStep SectorTransfer::sendNextSector()
{
    if (m_ackGuard->isActive())
        return UpdateStep::to(Next::Stay);   // the answer is younger than the guard: its end acts
    ModemSession &session = *m_session;
    const QByteArray answer = session.answer();
    // Exactly one ACK is accepted: 06 15 fails as well as an empty answer.
    if (answer != QByteArray(1, ack)) {
        const QString what = m_sectorsDone == 0 ? QStringLiteral("the sector count")
                                                : QStringLiteral("sector %1").arg(m_sectorsDone);
        m_state = State::Ended;
        return UpdateStep::abort(UpdateOutcome::Failed,
                                 QStringLiteral("the modem answered %1 to %2")
                                     .arg(answer.isEmpty() ? QStringLiteral("nothing") : hexText(answer.left(16)), what));
    }
    QFile &file = m_image->file();
    const qint64 read = file.read(m_sector.data(), m_sector.size());
    if (read < 0) {
        m_state = State::Ended;
        return UpdateStep::abort(UpdateOutcome::FileError, QStringLiteral("the image %1 could not be read: %2")
                                                               .arg(m_image->fileName(), file.errorString()));
    }
    UpdateStep step = UpdateStep::to(Next::End);
    // The end of the file is found one call after the last sector went out, so that sector's ACK
    // has been checked by then.
    if (read == 0) {
        m_state = State::Ended;
    } else {
        // An image of 600 bytes in 256-byte sectors ends with 88 bytes and 168 zeros. Without the
        // fill, the tail of the sector before would be sent again; the padding is not counted in
        // m_bytesDone.
        std::fill(m_sector.begin() + read, m_sector.end(), '\0');
        m_bytesDone += read;
        session.clearAnswer();
        session.send(m_sector);
        ++m_sectorsDone;
        session.wait().waitForLength(1, sectorWaitTicks(static_cast<int>(m_sector.size()), m_tickMs));
        step = UpdateStep::to(Next::AwaitAck);
    }
    showProgress();
    return step;
}

void SectorTransfer::showProgress()
{
    m_progress.setPosition(static_cast<int>(m_sectorsDone));
    m_progress.setAction(progressText(m_bytesDone, m_image->size(), m_sectorsDone, m_sectors));
}

void SectorTransfer::halt()
{
    // No timer exists before the first start(). The counters and the image stay as they are, so
    // the progress reached can still be read after a halt.
    if (m_ackGuard)
        m_ackGuard->stop();
    QObject::disconnect(m_answerGrew);
    m_session = nullptr;
    if (m_state == State::AwaitingAck)
        m_state = State::Ended;
}

} // namespace z7
