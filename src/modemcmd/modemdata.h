#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace z7 {

// Everything known about the connected modem, as its identification and its
// flash information tell it; one instance, held by the modem object and read
// by its jobs and views. Text fields are modem text.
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
    QByteArray astrFlashChipName;
    QByteArray astrFlashChipTyp;
    QByteArray astrFlashFileExt;       // firmware file extension with the dot
    QByteArray astrFlashTimeStamp;
    qint32 intFlashSectSize = 0;
    qint32 intFlashSize = 0;
};

} // namespace z7
