#pragma once

#include "params/description.h"

#include <QObject>
#include <QStringList>

namespace z7 {

class BusyLock;
class CommandListEngine;
class Dialogs;
class ModemIdentifier;
class ModemLink;
class ParameterTable;

// "read parameters" and "write parameters": batches of the command-list
// engine between the modem and the parameter table, with the two
// transcripts (RAW Data and Parameter Cleanup) they leave behind.
class ParameterExchange : public QObject
{
    Q_OBJECT
public:
    static const QList<QByteArray> preamble;   // sent before every batch, answers not read

    ParameterExchange(ParameterTable &table, const DescriptionIndex &index, const QList<QByteArray> &descriptionTable,
                      ModemLink &link, ModemIdentifier &identifier, CommandListEngine &engine, BusyLock &busyLock,
                      Dialogs &dialogs, QObject *parent = nullptr);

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
    bool startBatch();
    void addCleanupLine(const QByteArray &command, const QByteArray &value);
    void setRawData(const QString &text);
    void readAnswer();
    void finishRead();
    void writeAnswer();
    void finishWrite();

    ParameterTable &m_table;
    const DescriptionIndex &m_index;
    const QList<QByteArray> &m_descriptionTable;
    ModemLink &m_link;
    ModemIdentifier &m_identifier;
    CommandListEngine &m_engine;
    BusyLock &m_busyLock;
    Dialogs &m_dialogs;
    QString m_rawData;
    QStringList m_cleanup;
};

} // namespace z7
