// The byte-level exchanges of a session: the firmware loader and the log
// transfer. Both give up after a silence and return to the command prompt.
#include "modemsim/simmodem.h"
#include "modemsim/simsession.h"

namespace z7::sim {

namespace {
constexpr char ack = 0x06;
constexpr char nak = 0x15;
constexpr char syn = 0x16;
constexpr char esc = 0x1B;
// The block count, the read offset into the log and the zero padding all rest on this size.
constexpr int logBlockSize = 256;
} // namespace

// The step count is left alone here, so runLine sets m_step to 1 before the call. Dropping
// m_pending keeps leftovers of an earlier exchange out of the new one.
void SimSession::enterTransfer(Mode mode)
{
    m_mode = mode;
    m_pending.clear();
    armTransferTimer();
}

// receive() calls this for each chunk that arrives during a transfer, so the time-out measures
// silence and not the length of the whole exchange. A time-out of zero or less lets a transfer
// wait without end.
void SimSession::armTransferTimer()
{
    const int timeout = m_modem.line().transferTimeoutMs;
    if (timeout > 0)
        m_transferTimer->start(timeout);
    else
        m_transferTimer->stop();
}

// Sends nothing, so a caller that wants a prompt must send it. A half-typed command line is
// dropped along with the pending transfer bytes.
void SimSession::backToCommands()
{
    m_mode = Mode::Command;
    m_pending.clear();
    m_line.clear();
    m_transferTimer->stop();
}

void SimSession::transferTimedOut()
{
    if (m_mode == Mode::Command)
        return;
    // Must be read before backToCommands(), which resets the mode that decides between the two
    // messages.
    const bool loader = m_mode == Mode::FirmwareStart || m_mode == Mode::FirmwareCount || m_mode == Mode::FirmwareSectors;
    backToCommands();
    send(QByteArray(loader ? "\r\nFirmware loader: time-out, no update." : "\r\nLog transfer: time-out.")
         + "\r\ncmd: ");
}

// Step 1 is the command line itself, step 2 the opening ACK or SYN. In the loader step 3 is the
// sector count and step 4 the first sector; in the log transfer step 3 is the first ACK. The
// default of -1 matches no step. On true the session is already back at the prompt and the caller
// must return without answering.
bool SimSession::dropAtStep()
{
    if (m_modem.faults.dropAtTransferStep != m_step)
        return false;
    backToCommands();
    emit dropRequested();
    return true;
}

// Maker, device and the packed date of the flash contents (all bits set
// when the flash is erased).
QByteArray SimSession::flashInformation() const
{
    const SimFlash &flash = m_modem.flash;
    quint16 date = 0xFFFF;
    // 15 January 2024 packs to 15 | 1 << 5 | 44 << 9 = 0x582F, which leaves low byte first as 2F
    // 58.
    if (!flash.erased)
        date = static_cast<quint16>(flash.date.day() | flash.date.month() << 5 | (flash.date.year() - 1980) << 9);
    QByteArray info;
    info.append(static_cast<char>(flash.maker)).append(static_cast<char>(flash.device));
    info.append(flash.erased ? '\xff' : '\0').append(flash.erased ? '\xff' : '\0');
    info.append(static_cast<char>(date & 0xFF)).append(static_cast<char>(date >> 8));
    return info;
}

// Collects input in m_pending and works off as many complete units as it holds, since a count or a
// sector may arrive split over several calls. An empty result means more input is needed or
// nothing followed the end; otherwise the result is what came after the exchange, which receive()
// handles as command input.
QByteArray SimSession::firmwareBytes(const QByteArray &bytes)
{
    m_pending += bytes;
    while (!m_pending.isEmpty() && m_mode != Mode::Command) {
        if (m_mode == Mode::FirmwareStart) {
            const char byte = m_pending.front();
            m_pending.remove(0, 1);
            if (byte == nak)
                return leaveLoader();
            if (byte == ack) {
                ++m_step;
                if (dropAtStep())
                    return {};
                send(flashInformation());
                m_mode = Mode::FirmwareCount;
            }
            continue;
        }
        if (m_mode == Mode::FirmwareCount) {
            if (m_pending.front() == nak) {
                m_pending.remove(0, 1);
                return leaveLoader();
            }
            if (m_pending.size() < 3)
                return {};
            if (m_pending.front() != ack)
                return leaveLoader();
            // The count comes high byte first: 06 01 00 announces 256 sectors.
            m_sectorsTotal = static_cast<unsigned char>(m_pending[1]) << 8 | static_cast<unsigned char>(m_pending[2]);
            m_pending.remove(0, 3);
            ++m_step;
            if (dropAtStep())
                return {};
            m_sectorsDone = 0;
            m_image.clear();
            send(QByteArray(1, ack));
            m_mode = Mode::FirmwareSectors;
            // With no sectors to wait for, the update is complete at once and stores an empty
            // image.
            if (m_sectorsTotal == 0) {
                m_modem.setFlashedImage(m_image);
                return leaveLoader();
            }
            continue;
        }
        // A lone NAK where a sector would begin ends the update.
        if (m_pending.size() == 1 && m_pending.front() == nak) {
            m_pending.clear();
            return leaveLoader();
        }
        const int sector = m_modem.sectorSize();
        if (m_pending.size() < sector)
            return {};
        m_image += m_pending.left(sector);
        m_pending.remove(0, sector);
        ++m_sectorsDone;
        ++m_step;
        if (dropAtStep())
            return {};
        // m_sectorsDone already includes this sector, hence the count from 1. Leaving here skips
        // setFlashedImage(), so the modem keeps its former image and date.
        if (m_modem.faults.nakAtSector == m_sectorsDone) {
            send(QByteArray(1, nak));
            return leaveLoader();
        }
        send(m_modem.faults.doubleAck ? QByteArray(2, ack) : QByteArray(1, ack));
        if (m_sectorsDone == m_sectorsTotal) {
            m_modem.setFlashedImage(m_image);
            return leaveLoader();
        }
    }
    return {};
}

QByteArray SimSession::leaveLoader()
{
    // Taken out first because backToCommands() clears m_pending.
    const QByteArray rest = std::exchange(m_pending, QByteArray());
    backToCommands();
    return rest;
}

// ESC ends the transfer in either log mode, without a message or prompt. Other bytes that the
// current mode does not expect are ignored.
void SimSession::logByte(char byte)
{
    if (byte == esc) {
        backToCommands();
        return;
    }
    if (m_mode == Mode::LogStart) {
        if (byte != syn)
            return;
        ++m_step;
        if (dropAtStep())
            return;
        // Rounded up, and at least one block even for an empty log. The built-in log of 1299 bytes
        // gives (1299 + 255) / 256 = 6 blocks; the count goes out less one, as 00 05.
        m_blocksTotal = std::max<int>(1, static_cast<int>((m_modem.log.size() + logBlockSize - 1) / logBlockSize));
        m_blocksSent = 0;
        const int count = m_blocksTotal - 1;
        send(QByteArray(1, static_cast<char>(count >> 8)) + QByteArray(1, static_cast<char>(count & 0xFF)));
        m_mode = Mode::LogBlocks;
        return;
    }
    if (byte != ack)
        return;
    ++m_step;
    if (dropAtStep())
        return;
    const int silentAfter = m_modem.faults.logSilentAfterBlocks;
    // The mode stays LogBlocks, so the session remains in the transfer until ESC or the time-out.
    // A value of 0 withholds even the first block.
    if (silentAfter >= 0 && m_blocksSent >= silentAfter)
        return;
    QByteArray block = m_modem.log.mid(m_blocksSent * logBlockSize, logBlockSize);
    // The last block is filled up to full size: the built-in log leaves 19 bytes for block 6,
    // followed by 237 zeros.
    block.append(logBlockSize - block.size(), '\0');
    send(block);
    if (++m_blocksSent == m_blocksTotal)
        backToCommands();
}

} // namespace z7::sim
