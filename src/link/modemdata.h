#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace z7 {

// The link kind.
enum TComLan : quint8 { clNil = 0, clCom = 1, clLan = 2 };

// Everything known about the connected modem; one instance, held by the
// link manager and read by the whole program. Text fields are modem text.
struct TModemData
{
    quint32 carId = 0;                 // identification word (record 7)
    quint8 bytKvtTyp = 0;              // model type 0-12; 0 = not identified
    char achrKvtTyp = 0;               // model code letter as reported
    QByteArray astrMyCall;
    QByteArray astrKvtTyp;             // model name
    QByteArray astrKvtFirmVer;
    QByteArray astrKvtBiosVer;
    QByteArray astrKvtSerNr;
    QByteArray astrBtKey;
    QByteArray astrLanIP;
    QByteArray astrKvtFirmAttr;
    QByteArray astrFlashRawData;
    bool bolCrcHost = false;
    qint32 intScanDWell = 0;
    TComLan ComLan = clNil;
    qint32 intLanPort = 0;
    QByteArray astrFlashChipName;
    QByteArray astrFlashChipTyp;
    QByteArray astrFlashFileExt;       // firmware file extension with the dot
    QByteArray astrFlashTimeStamp;
    qint32 intFlashSectSize = 0;
    qint32 intFlashSize = 0;
    qint64 intTxBytes = 0;             // totals of the whole run, never reset
    qint64 intRxBytes = 0;
};

} // namespace z7
