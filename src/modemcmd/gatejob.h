#pragma once

#include "modemcmd/modemjob.h"

namespace z7 {

// The gate as a job of its own, for the work that needs a known modem but no
// conversation after it: the identification after "con modem" connected,
// "Get modem version...", the PARAMETERS page's button, z7cli identify. Its
// run ends done when a known model answered.
class GateJob : public ModemJob
{
    Q_OBJECT
public:
    explicit GateJob(JobEntry &entry, QObject *parent = nullptr);

    // False when another job holds the modem (the run has ended then).
    bool check(const QString &job);
    // Nothing in boxes: a busy modem is an Error line, a modem that did not
    // answer only the identification's own lines (after a connect).
    void setQuiet(bool quiet) { m_quiet = quiet; }

protected:
    void begin() override;
    void report(const JobResult &result) override;

private:
    bool m_quiet = false;
};

} // namespace z7
