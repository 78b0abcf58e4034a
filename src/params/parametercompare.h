#pragma once

#include "params/compare.h"

#include <QObject>

namespace z7 {

class ParameterActions;

// "compare...": a set file beside the modem's current settings (read now,
// or as read in this link session) and the descriptions' defaults; "write
// selected" writes rows of it as every write goes, after a backup.
class ParameterCompare : public QObject
{
    Q_OBJECT
public:
    explicit ParameterCompare(ParameterActions &actions, QObject *parent = nullptr);

    // Asks for a set file, gets the modem's settings and compares; ready()
    // tells when the rows are there. Nothing happens when the operator
    // cancels; a failure has been shown.
    void start();
    bool isRunning() const { return m_running; }

    const QList<ComparedRow> &rows() const { return m_rows; }
    const QString &fileName() const { return m_fileName; }
    quint8 fileModel() const { return m_fileModel; }

    void writeSelected(const QList<ParameterRow> &rows);

signals:
    void ready();

private:
    ParameterActions &m_actions;
    bool m_running = false;
    QList<ComparedRow> m_rows;
    QString m_fileName;
    quint8 m_fileModel = 0;
};

} // namespace z7
