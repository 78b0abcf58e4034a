#pragma once

#include "params/description.h"
#include "params/parametertable.h"

#include <QString>

namespace z7 {

// The search above the parameter table: a row matches when every word of
// the text is found, in any case, in its command (Submenu and Command), its
// value or the help text of its description. A blank text matches all rows.
class ParameterSearch
{
public:
    explicit ParameterSearch(const DescriptionIndex &index)
        : m_index(index)
    {
    }

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    bool matches(const ParameterRow &row) const;

private:
    const DescriptionIndex &m_index;
    QString m_text;
    QStringList m_words;
};

} // namespace z7
