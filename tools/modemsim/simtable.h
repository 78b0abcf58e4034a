#pragma once

#include <QByteArray>
#include <QList>

namespace z7::sim {

// What kind of value a setting of the modem holds.
enum class SimKind { Info, Switch, Choice, Range, Text, Unknown };

// One setting as the modem's firmware knows it.
struct SimParameter
{
    QByteArray command;   // as the table spells it, e.g. "ADECoder All"
    quint8 mask = 0;      // which models know it (the models' parameter mask bits)
    SimKind kind = SimKind::Unknown;
    int min = 0;
    int max = 0;
    int def = 0;
    QByteArray unit;
    QList<QByteArray> choices;   // a choice's texts, in value order from `min`
};

// The modem's list of settings, read from the shared description table with
// a reader of its own: the table says which commands exist and what they
// take; how the modem answers is the modem's business.
class SimParameterTable
{
public:
    SimParameterTable() = default;
    explicit SimParameterTable(const QByteArray &text);

    // The table the program carries (read once).
    static const SimParameterTable &builtIn();

    const QList<SimParameter> &parameters() const { return m_parameters; }
    // The setting of exactly this command (case-insensitive), or nullptr.
    const SimParameter *find(const QByteArray &command) const;

private:
    QList<SimParameter> m_parameters;
};

} // namespace z7::sim
