// The AES key goes to the modem and nowhere else: after a run of the
// program that connects, reads the parameters, types on the terminal, sets
// the key and downloads the modem's log, no event log line, terminal text,
// transcript, widget, box or file the program wrote under its folder holds
// the key or a piece of it.
#include "app/appcore.h"
#include "app/frmmain.h"
#include "core/settingsfile.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/simmodemonclock.h"
#include "support/testutil.h"
#include "netdetect/frmnetdetect.h"
#include "params/paraedit.h"
#include "terminal/terminalpage.h"
#include "terminal/terminalview.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>

#include <gtest/gtest.h>

namespace z7 {
namespace {

const QByteArray key = "C0FFEE0123456789FEEDFACE9876B00C";

// The key and pieces of it as they could stand in a text or a file: whole,
// its halves, in either letter case, as UTF-16.
QList<QByteArray> keyForms()
{
    QList<QByteArray> forms;
    for (const QByteArray &piece : {key, key.left(16), key.mid(16), key.mid(8, 12)}) {
        forms << piece << piece.toLower();
        const QString text = QString::fromLatin1(piece);
        forms << QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    return forms;
}

// The first form of the key the bytes hold; empty when none.
QByteArray keyIn(const QByteArray &bytes)
{
    for (const QByteArray &form : keyForms()) {
        if (bytes.contains(form))
            return form;
    }
    return {};
}

// Every text a widget of the window shows.
QStringList widgetTexts(const QWidget &window)
{
    QStringList texts{window.windowTitle()};
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        texts << widget->toolTip() << widget->accessibleName() << widget->windowTitle();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        else if (const auto *line = qobject_cast<const QLineEdit *>(widget))
            texts << line->text();
        else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
            texts << plain->toPlainText();
        else if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
            texts << rich->toPlainText();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        if (const auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model()) {
            const QAbstractItemModel &model = *view->model();
            for (int row = 0; row < model.rowCount(); ++row) {
                for (int column = 0; column < model.columnCount(); ++column)
                    texts << model.data(model.index(row, column)).toString();
            }
        }
    }
    return texts;
}

// Every file below the folder with its content.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        files.insert(QDir(folder).relativeFilePath(name), test::readFile(name));
    }
    return files;
}

// The modem sits straight behind the network link on the hand-driven clock.
TEST(AesKeySecrecyOnClock, TheKeyReachesTheModemAndNoLogTerminalWidgetOrFile)
{
    QTemporaryDir dir;
    test::SimModemSideOnClock side;
    const auto runUntil = [&side](const std::function<bool()> &condition, test::ClockMs limit = test::ClockMs{5000}) {
        return side.runUntil(condition, limit);
    };
    QByteArray modemLog;
    for (int i = 0; i < 4 * 256; ++i)
        modemLog.append(static_cast<char>('A' + i % 26));
    side.modem.log = modemLog;
    AppSettings settings;
    settings.comLan = 1;
    settings.lanHost = QStringLiteral("127.0.0.1");
    settings.lanPort = 23;
    saveSettings(dir.filePath(QStringLiteral("settings.ini")), settings);

    test::ScriptedDialogs dialogs;
    QStringList texts;
    {
        NetDetectOptions loopback;
        loopback.listenPort = 0;
        loopback.listenAddress = QHostAddress(QHostAddress::LocalHost);
        loopback.destinations = QStringLiteral("127.0.0.1:9");
        AppCore core(dir.path(), dialogs, std::make_unique<test::FixedPorts>(), loopback);
        side.attach(core.modem().link());
        TfrmMain window(core);
        window.show();
        const auto idle = [&core, &runUntil] {
            return runUntil([&core] { return !core.modem().link().conversation().isBusy(); }, test::ClockMs{30000});
        };

        core.modem().link().conModemClick();   // connects and identifies
        ASSERT_TRUE(runUntil([&core] { return core.modem().link().isModemOpen(); }));
        ASSERT_TRUE(idle());
        core.modem().exchange().readParameters();
        ASSERT_TRUE(idle());
        window.terminalPage().mimTermNewTextInput(QStringLiteral("\x1bVER ##\r"));
        ASSERT_TRUE(runUntil([&window] { return window.terminalPage().view().toPlainText().contains(QStringLiteral("#0:H")); }));

        dialogs.clipboard = QString::fromLatin1(key);
        dialogs.confirmAnswers = {true};
        core.modem().tools().initialAesKey();
        ASSERT_TRUE(idle());
        ASSERT_EQ(side.modem.aesKey(), key);   // the key went where it belongs

        dialogs.confirmAnswers = {true};
        dialogs.fileAnswers = {dir.filePath(QStringLiteral("log/modem.txt"))};
        ASSERT_TRUE(core.modem().logDownload().start());
        ASSERT_TRUE(idle());
        // Typed on the terminal afterwards: the modem's answers show there again.
        window.terminalPage().mimTermNewTextInput(QStringLiteral("\x1bSYS SERN\r"));
        ASSERT_TRUE(runUntil([&window] { return window.terminalPage().view().toPlainText().contains(QStringLiteral("KR33012345")); }));

        texts << core.eventLog().lines() << widgetTexts(window) << widgetTexts(window.netDetectWindow())
              << widgetTexts(window.paraEdit()) << core.modem().exchange().rawData() << core.modem().exchange().cleanup()
              << core.modem().identifier().lastAnswerLines() << core.modem().identifier().modemInfoText();
        for (const test::ScriptedDialogs::Box &box : dialogs.boxes)
            texts << box.text;
        EXPECT_FALSE(dialogs.clipboard.has_value());
        EXPECT_TRUE(window.close());   // writes settings.ini
    }

    const QByteArray shown = texts.join(u'\n').toUtf8();
    EXPECT_TRUE(shown.contains("KR33012345"));   // the texts searched are the real ones
    EXPECT_EQ(keyIn(shown).toStdString(), "");
    const QMap<QString, QByteArray> files = filesBelow(dir.path());
    ASSERT_TRUE(files.contains(QStringLiteral("settings.ini")));
    ASSERT_EQ(files.value(QStringLiteral("log/modem.txt")), modemLog);
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        EXPECT_EQ(keyIn(file.value()).toStdString(), "") << file.key().toStdString();
    EXPECT_TRUE(side.received.contains("AESKEY " + key));
}

} // namespace
} // namespace z7
