#pragma once

#include "cli/progressview.h"

#include <QPointer>
#include <QString>

#include <memory>

class QIODevice;

namespace z7 {
class JobProgress;
}

namespace z7::cli {

// Where z7cli speaks: results on standard output, messages and progress on
// standard error (a message never lands on the line of a progress bar).
// Writes all of `bytes`; false when the device took less (a full disk, a
// closed pipe).
bool writeWhole(QIODevice &out, const QByteArray &bytes);

class Console
{
public:
    struct Terminals
    {
        bool in = false;
        bool out = false;
        bool err = false;
    };

    // `modem` names the modem in every message (a fleet's).
    Console(QIODevice &out, QIODevice &err, Terminals terminals, bool quiet, QString modem = QString())
        : m_out(out)
        , m_err(err)
        , m_terminals(terminals)
        , m_quiet(quiet)
        , m_modem(std::move(modem))
    {
    }

    QIODevice &out() { return m_out; }
    bool outIsTerminal() const { return m_terminals.out; }
    // What the terminal command reads: standard input unless told.
    void setInput(int fd) { m_inFd = fd; }
    int inFd() const { return m_inFd; }
    bool inIsTerminal() const { return m_terminals.in; }
    QIODevice &err() { return m_err; }
    bool quiet() const { return m_quiet; }

    // "z7cli: <text>" on a line of its own.
    void message(const QString &text);
    // Text on standard error as it stands (fleet's lines, the terminal's notes).
    void note(const QString &text);

    // Shows a job's progress until the view goes; none when quiet.
    std::unique_ptr<ProgressView> watch(const JobProgress &progress, ProgressUnit unit);

private:
    QIODevice &m_out;
    QIODevice &m_err;
    Terminals m_terminals;
    bool m_quiet;
    QString m_modem;
    int m_inFd = 0;
    QPointer<ProgressView> m_view;
};

} // namespace z7::cli
