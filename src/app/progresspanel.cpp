/*
 * Builds a small panel that mirrors a running job and starts out hidden. The labels and the bar
 * hold the shown values, and there is no other copy of them. follow() ties a JobProgress to the
 * setters, after which the job's signals drive both the content and the visibility. Placement is
 * separate: centre() works it out anew on each call.
 */
#include "app/progresspanel.h"

#include "core/appicon.h"
#include "core/progress.h"
#include "controls/myprogressbar.h"
#include "controls/vectorpicture.h"

#include <QLabel>

namespace z7 {

// The children have fixed pixel positions and no layout, so a change of the panel's size means
// placing them again by hand.
ProgressPanel::ProgressPanel(QWidget *parent)
    : TMyPanel(parent)
    , m_caption(new QLabel(this))
    , m_status(new QLabel(this))
    , m_action(new QLabel(this))
    , m_bar(new TMyProgressBar(this))
{
    setObjectName(QStringLiteral("mpnlDoCmdList"));
    resize(258, 85);
    setPaintBorder(AllSides);
    setColorFill(QColor(0xF0, 0xF0, 0xF0));

    auto *icon = new VectorPicture(paintTransferIcon, this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setGeometry(10, 10, 24, 24);

    m_caption->setObjectName(QStringLiteral("lblDoCmdListCaption"));
    m_status->setObjectName(QStringLiteral("lblDoCmdListStatus"));
    m_action->setObjectName(QStringLiteral("lblDoCmdListAct"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setGeometry(40, 16, 210, 18);

    m_bar->setObjectName(QStringLiteral("mpbarDoCmdList"));
    m_bar->setGeometry(10, 47, 237, 12);
    m_bar->setBorder(0);
    m_bar->setShowPercent(false);
    m_bar->setGlowPaint(true);
    m_bar->setBackColors(palette().color(QPalette::Button), QColor(0xF7, 0xF7, 0xF7));
    m_bar->setBarColors(QColor(0xB0, 0xD8, 0xFF), QColor(0x6C, 0xB6, 0xFF));
    m_bar->setEdgeColors(QColor(), QColor());

    // The two texts share the bottom row: the status covers x 10 to 150 and the action 150 to 248,
    // which leaves a 10 pixel margin in the 258 pixel panel.
    m_status->setGeometry(10, 63, 140, 16);
    m_action->setGeometry(150, 63, 98, 16);
    m_action->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An explicit hide() also keeps the panel from appearing together with its parent when that is
    // shown.
    hide();
}

QString ProgressPanel::caption() const { return m_caption->text(); }
QString ProgressPanel::status() const { return m_status->text(); }
QString ProgressPanel::action() const { return m_action->text(); }

void ProgressPanel::setCaption(const QString &caption)
{
    m_caption->setText(caption);
    // The bar shows no text, so the caption serves as its name for screen readers and has to
    // change with the label.
    m_bar->setAccessibleName(caption);
}
void ProgressPanel::setStatus(const QString &status) { m_status->setText(status); }
void ProgressPanel::setAction(const QString &action) { m_action->setText(action); }
void ProgressPanel::setMaximum(int maximum) { m_bar->setMaximum(maximum); }
void ProgressPanel::setPosition(int position) { m_bar->setPosition(position); }

// Uses the parent's size at the time of the call, so a later resize leaves the panel where it is.
// Halves are rounded down: in a parent 801 wide the 258 wide panel goes to x = 400 - 129 = 271.
// Without a parent nothing moves.
void ProgressPanel::centre()
{
    if (parentWidget() == nullptr)
        return;
    move(parentWidget()->width() / 2 - width() / 2, parentWidget()->height() / 2 - height() / 2);
}

// The call only makes connections: values the job already holds appear when it next signals them.
// The connections end when either object is destroyed, and following another job does not drop the
// earlier one.
void ProgressPanel::follow(const JobProgress &progress)
{
    connect(&progress, &JobProgress::shownChanged, this, [this](bool shown) {
        setVisible(shown);
        // Siblings stacked above the panel would otherwise cover it.
        raise();
    });
    connect(&progress, &JobProgress::captionChanged, this, &ProgressPanel::setCaption);
    connect(&progress, &JobProgress::statusChanged, this, &ProgressPanel::setStatus);
    connect(&progress, &JobProgress::actionChanged, this, &ProgressPanel::setAction);
    connect(&progress, &JobProgress::maximumChanged, this, &ProgressPanel::setMaximum);
    connect(&progress, &JobProgress::positionChanged, this, &ProgressPanel::setPosition);
}

} // namespace z7
