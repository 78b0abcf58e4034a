#pragma once

#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/options.h"

#include <QObject>

#include <memory>
#include <optional>

namespace z7 {
class NetDetector;
}

namespace z7::cli {

// "discover": the network discovery request, then the modems that answered
// within the time-out (0 when one did, 4 when none did).
class DiscoverRun : public QObject
{
    Q_OBJECT
public:
    // `settingsDestinations` is settings.ini's NetDetectTo.
    DiscoverRun(const CommandLine &line, std::optional<QString> settingsDestinations, Console &console,
                QObject *parent = nullptr);
    ~DiscoverRun() override;

    void start();
    void interrupt();

signals:
    void finished(ExitCode code);

private:
    void report();
    void finish(ExitCode code, const QString &message = QString());

    const CommandLine &m_line;
    std::optional<QString> m_destinations;
    Console &m_console;
    std::unique_ptr<NetDetector> m_detector;
    bool m_finished = false;
};

} // namespace z7::cli
