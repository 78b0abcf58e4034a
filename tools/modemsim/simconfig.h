#pragma once

#include <QByteArray>
#include <QDate>
#include <QSet>

#include "core/modeltable.h"
#include "modemcmd/identmask.h"

namespace z7::sim {

// Who the simulated modem is.
struct SimIdentity
{
    char modelLetter = kr330Model().letter;       // any letter of the model table, or one it lacks
    QByteArray firmware = "2.16";
    QByteArray bios = "1.07";
    QByteArray attribute = "std";
    QByteArray serialNumber = "KR33012345";
    QByteArray passKey = "48151623";
    quint32 idWord = 0x0000000FU;                 // bit 3 offers the AES key job
    quint32 idMask = defaultIdentificationMask;   // what record 7 is XORed with
    QByteArray mac = QByteArray::fromHex("001A7DDA7113");
    QByteArray serialBytes = QByteArray::fromHex("0000004B52330123");
    QByteArray callSign = "N0CALL";
    quint8 s38 = 0x3C;
};

// The flash chip the firmware loader reports.
struct SimFlash
{
    quint8 maker = 0x1F;     // Atmel
    quint8 device = 0xDA;    // AT29C020, 256-byte sectors
    QDate date = QDate(2024, 1, 15);
    bool erased = false;     // all date bits set, as in erased flash
};

// Faults the tests can switch on.
struct SimFaults
{
    QSet<QByteArray> silentCommands;   // commands answered with nothing at all
    QSet<QByteArray> refusedCommands;  // commands answered with "*** ERROR: "
    QSet<QByteArray> droppingCommands; // commands the modem drops the link at, unanswered
    bool singlePrompt = false;         // an empty line gets no prompt
    int dropAfterCommands = -1;        // drop the link after this many command lines
    int dropAtTransferStep = -1;       // drop at this step of a firmware or log transfer
    int nakAtSector = -1;              // answer NAK to this sector (1 = the first)
    int logSilentAfterBlocks = -1;     // the log transfer falls silent after this many blocks
    bool doubleAck = false;            // answer two ACKs to each sector
    int answerDelayMs = 0;             // hold every answer back this long (added to SimLine's latency)
};

// How the modem and the line to it behave in time. All zero (the default) is
// a modem that answers at once, whole, and speaks only when asked.
struct SimLine
{
    int answerTimeMs = 0;       // a slow modem: each command line handled after the one before, taking this long
    int latencyMs = 0;          // from a command's last byte (or a transfer byte) to its answer, on top of the answer time
    int jitterMs = 0;           // plus a random 0..jitter ms, drawn per answer
    int chunkBytes = 0;         // answers leave in pieces of this many bytes (a USB adapter's packets)
    int chunkPauseMs = 0;       // with this pause between the pieces
    int chatterIntervalMs = 0;  // idle status and monitor lines this often until "ST 0" or "T 0"
    int transferTimeoutMs = 5000;  // the loader and the log transfer give up after this much silence
    quint32 seed = 1;           // of the jitter
};

} // namespace z7::sim
