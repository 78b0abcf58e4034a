#pragma once

#include "link/modemdata.h"

#include <QObject>
#include <QStringList>

namespace z7 {

class EventLog;
class ModemLink;

// The result of parsing an identification answer; `error` tells why the
// parse of the version records stopped early (empty when it did not).
struct IdentificationResult
{
    QStringList lines;
    QString error;
};

// Parses the collected identification answer into the modem record:
// serial number, pass key, version records (model, firmware, BIOS,
// attribute, identification word XOR mask).
IdentificationResult parseIdentification(const QByteArray &answer, quint32 idMask, TModemData &data);

// Whether the parameters page may open: a KR-330 or a KR-320 must answer.
enum class ParametersAccess { NotDetected, Unsupported, Allowed };

// Asks the modem who it is and keeps the answer in TModemData; the gate that
// every modem operation passes.
class ModemIdentifier : public QObject
{
    Q_OBJECT
public:
    ModemIdentifier(ModemLink &link, EventLog &eventLog, quint32 idMask, QObject *parent = nullptr);

    quint32 idMask() const { return m_idMask; }

    // Sends the identification sequence, waits about a second while the
    // answers come in, then parses them. Does nothing while the link is closed.
    void identifyModem();
    // Connects when needed, identifies, and answers whether a model was
    // recognised. A job calls it while it holds the conversation; called
    // while no job does, it holds the conversation itself meanwhile.
    bool modemDetected();
    QString modemInfoText() const;
    // The PARAMETERS page's gate: detects the modem and judges its model.
    ParametersAccess parametersAccess();

    bool aesKeyItemVisible() const { return m_aesVisible; }
    // The answer of the last identification, one line per line.
    const QStringList &lastAnswerLines() const { return m_lines; }

signals:
    void aesKeyItemVisibilityChanged(bool visible);

private:
    ModemLink &m_link;
    EventLog &m_eventLog;
    quint32 m_idMask;
    bool m_aesVisible = true;   // visible until the first identification
    QStringList m_lines;
    bool m_insideJob = false;   // the gate runs for the job that holds the conversation
};

} // namespace z7
