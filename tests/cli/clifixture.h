#pragma once

#include "cli/cliapp.h"
#include "modemsim/modemsimulator.h"
#include "support/linkparams.h"
#include "support/realline.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace z7::test {

// A simulated modem on 127.0.0.1 and on its pseudo-terminal, with what it
// received on either side.
struct SimModemSide
{
    SimModemSide()
    {
        simulator.startTelnet();
        simulator.startPty();
        QObject::connect(&simulator.telnet(), &sim::TelnetServer::dataReceived,
                         [this](const QByteArray &bytes) { received += bytes; });
        QObject::connect(simulator.pty(), &sim::PtyLink::received, [this](const QByteArray &bytes) { received += bytes; });
    }

    // The link options that reach it.
    QStringList link(LinkKind kind) const
    {
        if (kind == LinkKind::Serial)
            return {QStringLiteral("--serial"), simulator.ptyPath()};
        return {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QString::number(simulator.telnetPort())};
    }

    sim::SimModem &modem() { return simulator.modem(); }

    sim::ModemSimulator simulator;
    QByteArray received;
};

// One run of z7cli in this process, its output, its error text and its
// program folder (which holds the event log file).
class CliRun
{
public:
    CliRun() { out.open(QIODevice::ReadWrite); err.open(QIODevice::ReadWrite); }

    // Runs the command line (with --app-dir added) to its end; `during` is
    // checked while it runs and may interrupt it. -1 when it did not end in time.
    int run(QStringList arguments, const std::function<void(cli::CliApp &)> &during = {}, int timeoutMs = 90000)
    {
        out.buffer().clear();
        err.buffer().clear();
        out.seek(0);
        err.seek(0);
        arguments << QStringLiteral("--app-dir") << appDir.path();
        cli::CliApp app(arguments, {out, err, {}, inFd, QString(), QString()});
        app.start();
        const bool ended = waitFor(
            [&] {
                if (during && !app.isFinished())
                    during(app);
                return app.isFinished();
            },
            timeoutMs);
        eventFile = app.eventFileName();
        return ended ? app.exitCode() : -1;
    }

    QString output() const { return QString::fromUtf8(out.data()); }
    QString errors() const { return QString::fromUtf8(err.data()); }
    QString events() const { return QString::fromUtf8(readFile(eventFile)); }
    QString file(const QString &name) const { return QDir(appDir.path()).filePath(name); }

    QTemporaryDir appDir;
    QBuffer out;
    QBuffer err;
    int inFd = 0;
    QString eventFile;
};

// A firmware image of `size` bytes dated `date` in bytes 14-15.
inline QByteArray firmwareImage(int size, const QDate &date)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    const auto word = static_cast<quint16>(date.day() | date.month() << 5 | (date.year() - 1980) << 9);
    bytes[14] = static_cast<char>(word & 0xFF);
    bytes[15] = static_cast<char>(word >> 8);
    return bytes;
}

// Text for assertion messages.
inline std::string text(const QString &s)
{
    return s.toStdString();
}

} // namespace z7::test
