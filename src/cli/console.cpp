/*
 * A message reaches standard error through note, which first ends a progress view that is still
 * shown, so that text starts on its own line.
 */
#include "cli/console.h"

#include <QIODevice>

namespace z7::cli {

bool writeWhole(QIODevice &out, const QByteArray &bytes)
{
    return out.write(bytes) == bytes.size();
}

void Console::message(const QString &text)
{
    note((m_modem.isEmpty() ? QStringLiteral("z7cli: ") : QStringLiteral("z7cli: [%1] ").arg(m_modem)) + text + u'\n');
}

void Console::note(const QString &text)
{
    // The caller owns the view; the guarded pointer turns null when it is destroyed.
    if (m_view)
        m_view->finish();
    m_err.write(text.toUtf8());
}

std::unique_ptr<ProgressView> Console::watch(const JobProgress &progress, ProgressUnit unit)
{
    if (m_quiet)
        return nullptr;
    auto view = std::make_unique<ProgressView>(progress, m_err, m_terminals.err, std::move(unit));
    m_view = view.get();
    return view;
}

} // namespace z7::cli
