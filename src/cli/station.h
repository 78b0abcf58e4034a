#pragma once

#include "cli/options.h"
#include "cli/policydialogs.h"
#include "core/clock.h"
#include "core/eventlog.h"
#include "modem/modem.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace z7::cli {

// One modem of a z7cli run: the modem object, with the event log and the
// dialogs that answer from the command line beside it. A fleet has one per
// modem, all on the one event loop.
class ModemStation : public QObject
{
    Q_OBJECT
public:
    ModemStation(const LinkTarget &target, const Modem::Setup &setup, const ParameterDescriptions &descriptions,
                 AnswerPolicy policy, QObject *parent = nullptr);
    ~ModemStation() override;

    const LinkTarget &target() const { return m_target; }
    const ParameterDescriptions &descriptions() const { return modem.descriptions(); }

    EventLog eventLog;
    PolicyDialogs dialogs;
    Modem modem;

    // Closes the link when it is open or opening (the event log says so).
    void closeLink();
    // Closes the link once the modem has answered all it was sent (a job's
    // last words, such as the CRs of an abort, reach it and are answered),
    // at most settleLimitMs after the call (on the link's clock); then `closed`.
    static constexpr int settleLimitMs = 1000;
    void closeWhenSettled(std::function<void()> closed);

signals:
    // A box or an error line of the event log, for standard error.
    void message(const QString &text);

private:
    LinkTarget m_target;
    std::unique_ptr<ClockTimer> m_settlePoll;
};

} // namespace z7::cli
