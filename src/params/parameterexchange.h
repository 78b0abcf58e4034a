#pragma once

#include "modemcmd/modemservices.h"
#include "params/description.h"

#include <QObject>
#include <QStringList>

namespace z7 {

class ParameterTable;

// "read parameters" and "write parameters": batches of the command-list
// engine between the modem and the parameter table, with the two
// transcripts (RAW Data and Parameter Cleanup) they leave behind.
class ParameterExchange : public QObject
{
    Q_OBJECT
public:
    static const QList<QByteArray> preamble;   // sent before every batch, answers not read

    ParameterExchange(ParameterTable &table, const ParameterDescriptions &descriptions, const ModemServices &modem,
                      QObject *parent = nullptr);

    void readParameters();    // mbtnReadParaClick
    void writeParameters();   // mbtnWriteParaClick

    QStringList buildReadList() const;
    QStringList buildWriteList() const;

    const QString &rawData() const { return m_rawData; }
    const QStringList &cleanup() const { return m_cleanup; }

signals:
    void tableFrozen(bool frozen);          // redrawing suspended while a read runs
    void rawDataChanged(const QString &text);
    void cleanupChanged(const QStringList &lines);

private:
    bool startBatch(const QString &job);
    void endBatch();
    void addCleanupLine(const QByteArray &command, const QByteArray &value);
    void setRawData(const QString &text);
    void readAnswer();
    void finishRead();
    void writeAnswer();
    void finishWrite();

    QString modelName() const;

    ParameterTable &m_table;
    const ParameterDescriptions &m_descriptions;
    ModemServices m_modem;
    QString m_rawData;
    QStringList m_cleanup;
};

} // namespace z7
