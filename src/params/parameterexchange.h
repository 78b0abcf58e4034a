#pragma once

#include "link/session.h"
#include "modemcmd/modemservices.h"
#include "params/description.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace z7 {

class ParameterTable;
struct ParameterRow;

// The setting command "write parameters" sends for a row; nothing for a row
// that is not written (information, or no description).
std::optional<QString> settingCommand(const DescriptionIndex &index, const ParameterRow &row);

// "read parameters" and "write parameters": batches of the command-list
// engine between the modem and the parameter table, with the two
// transcripts (RAW Data and Parameter Cleanup) they leave behind. Each holds
// the modem conversation from the gate to the end (after the store question
// of a write).
class ParameterExchange : public QObject, private SessionMachine
{
    Q_OBJECT
public:
    static const QList<QByteArray> preamble;   // sent before every batch, answers not read

    ParameterExchange(ParameterTable &table, const ParameterDescriptions &descriptions, const ModemServices &modem,
                      QObject *parent = nullptr);

    void readParameters();    // mbtnReadParaClick
    void writeParameters();   // mbtnWriteParaClick
    // Writes these rows instead of the table's ("write selected").
    void writeParameters(const QList<ParameterRow> &rows);
    // Asked once a write has passed the gate: a text refuses the write with
    // it in an error box, before anything is sent.
    void setWriteCheck(std::function<QString()> check) { m_writeCheck = std::move(check); }
    bool isRunning() const { return m_session != nullptr; }
    // Ends a running batch through the engine's abort path.
    void stop(const QString &reason);

    QStringList buildReadList() const;
    QStringList buildWriteList() const;
    QStringList buildWriteList(const QList<ParameterRow> &rows) const;

    const QString &rawData() const { return m_rawData; }
    const QStringList &cleanup() const { return m_cleanup; }

signals:
    void tableFrozen(bool frozen);          // redrawing suspended while a read runs
    void rawDataChanged(const QString &text);
    void cleanupChanged(const QStringList &lines);
    void finished();
    void readCompleted();                        // a read that got every answer
    void writeTaken(const QStringList &commands);   // the settings the modem answered without an error

private:
    enum class Batch { Read, Write };

    void act() override;
    void timedOut() override {}
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return m_asking == false; }

    void startBatch(Batch batch);
    void runBatch();
    void endBatch();
    void addCleanupLine(const QByteArray &command, const QByteArray &value);
    void setRawData(const QString &text);
    bool isOwnAnswer(const QByteArray &command);
    void readAnswer();
    void finishRead();
    void writeAnswer();
    void finishWrite();

    QString modelName() const;

    ParameterTable &m_table;
    const ParameterDescriptions &m_descriptions;
    ModemServices m_modem;
    ModemSession *m_session = nullptr;
    Batch m_batch = Batch::Read;
    bool m_asking = false;   // the store question is open
    QString m_rawData;
    QStringList m_cleanup;
    std::optional<QList<ParameterRow>> m_writeRows;   // the rows to write, when not the table's
    std::function<QString()> m_writeCheck;
    QStringList m_taken;
};

} // namespace z7
