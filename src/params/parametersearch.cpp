/*
 * Splits the search text into words once, in setText(), and matches() then tests a row against
 * that list.
 */
#include "params/parametersearch.h"

#include "core/modemtext.h"

#include <algorithm>

namespace z7 {

void ParameterSearch::setText(const QString &text)
{
    m_text = text;
    m_words = text.split(u' ', Qt::SkipEmptyParts);
}

bool ParameterSearch::matches(const ParameterRow &row) const
{
    if (m_words.isEmpty())
        return true;
    const QString command = rowKey(row.submenu, row.command);
    QString help = fromModem(m_index.getParameterData(toModem(command)).astrInfo);
    help.replace(QStringLiteral("<cr>"), QStringLiteral(" "));
    // The line breaks keep the parts separate, so a word cannot match across the end of one and
    // the start of the next.
    const QString text = command + u'\n' + row.value + u'\n' + help;
    return std::all_of(m_words.cbegin(), m_words.cend(),
                       [&text](const QString &word) { return text.contains(word, Qt::CaseInsensitive); });
}

} // namespace z7
