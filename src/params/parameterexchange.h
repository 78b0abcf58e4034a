#pragma once

#include "link/session.h"
#include "modemcmd/modemservices.h"
#include "params/description.h"
#include "params/readbatch.h"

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

// A check that a write's rows may go to the identified modem, asked once the
// gate has passed and before anything is sent: a refusal ends the run.
using WriteCheck = std::function<Refusal()>;

// "read parameters" and "write parameters": batches of the command-list
// engine between the modem and the parameter table, with the two
// transcripts (RAW Data and Parameter Cleanup) they leave behind. Each is a
// job from the gate to the end (after the store question of a write). A
// write counts what the modem took and names what it refused; a store is
// done only when the modem answered SAP without an error.
class ParameterExchange : public ModemJob, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int storeTickMs = 25;
    // How long the modem may take to answer SAP.
    static constexpr int storeAnswerMs = 3000;

    ParameterExchange(ParameterTable &table, const ParameterDescriptions &descriptions, const ModemServices &modem,
                      QObject *parent = nullptr);

    void readParameters();    // mbtnReadParaClick
    void writeParameters();   // mbtnWriteParaClick
    // Writes these rows instead of the table's ("write selected").
    void writeParameters(const QList<ParameterRow> &rows);
    // Asked once a write has passed the gate: a refusal ends the write
    // with its text in an error box, before anything is sent.
    void setWriteCheck(WriteCheck check) { m_writeCheck = std::move(check); }

    QStringList buildReadList() const;
    QStringList buildWriteList() const;
    QStringList buildWriteList(const QList<ParameterRow> &rows) const;

    const QString &rawData() const { return m_rawData; }
    const QStringList &cleanup() const { return m_cleanup; }

signals:
    void tableFrozen(bool frozen);          // redrawing suspended while a read runs
    void rawDataChanged(const QString &text);
    void cleanupChanged(const QStringList &lines);
    void readCompleted();                        // a read that got every answer
    void writeTaken(const QStringList &commands);   // the settings the modem answered without an error

protected:
    void begin() override;
    void report(const JobResult &result) override;

private:
    enum class Batch { Read, Write };
    enum class Store { None, Asking, Answer };

    void act() override;
    void timedOut() override;
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return m_store == Store::None; }

    void startBatch(Batch batch);
    void addCleanupLine(const QByteArray &command, const QByteArray &value);
    void setRawData(const QString &text);
    void finishRead();
    void writeAnswer();
    void finishWrite();
    void storeAnswered(bool yes);
    void storeAnswerCame();

    QString modelName() const;

    ParameterTable &m_table;
    const ParameterDescriptions &m_descriptions;
    ModemServices m_modem;
    ReadBatch m_read;
    Batch m_batch = Batch::Read;
    Store m_store = Store::None;
    QString m_rawData;
    QStringList m_cleanup;
    std::optional<QList<ParameterRow>> m_writeRows;   // the rows to write, when not the table's
    WriteCheck m_writeCheck;
    QStringList m_taken;
    JobResult m_ending;
};

} // namespace z7
