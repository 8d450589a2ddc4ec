// SPDX-License-Identifier: MIT

// What the program says of how it types and catches F12: each line once on the error channel,
// when it is known (later where the desktop is asked), and the About box's note kept up to date.

#include "app/platformreport.h"
#include "core/focusprobe.h"
#include "platform/backends.h"
#include "platform/printkey.h"
#include "support/testsupport.h"
#include "support/windowrig.h"

#include <QTest>

using namespace rz;

namespace {
// Keystrokes through a desktop that is asked first: off while it is, then as it answered.
class AskingKeystrokes : public KeystrokeOutput
{
public:
    void sendKeys(const QString &, bool) override {}
    bool available() const override { return allowed; }
    QString reason() const override { return why; }
    bool settling() const override { return asking; }
    void setSettledHandler(std::function<void()> onSettled) override
    {
        m_onSettled = std::move(onSettled);
    }
    void answer(bool allow, const QString &reason)
    {
        asking = false;
        allowed = allow;
        why = reason;
        if (m_onSettled)
            m_onSettled();
    }

    bool asking = true;
    bool allowed = false;
    QString why = QStringLiteral("the desktop is being asked");

private:
    std::function<void()> m_onSettled;
};

struct ReportRig
{
    ReportRig()
    {
        backends.keystrokes = std::make_unique<AskingKeystrokes>();
        auto grab = std::make_unique<test::FakePrintKeyCatcher>();
        grab->result = PrintKeyCatcher::Result::Pending;
        printKeyCatcher = grab.get();
        backends.printKeyCatcher = std::move(grab);
        backends.typingBy = QStringLiteral("the portal");
        backends.printKeyBy = QStringLiteral("the shortcuts");
        printKey = std::make_unique<PrintKey>(*backends.printKeyCatcher, boxes);
        report = std::make_unique<PlatformReport>(
            backends, *printKey, [this](const QString &line) { lines.append(line); },
            [this](const QString &text) { note = text; });
    }
    AskingKeystrokes &keys() { return static_cast<AskingKeystrokes &>(*backends.keystrokes); }

    Backends backends;
    test::FakePrintKeyCatcher *printKeyCatcher = nullptr;
    test::RecordingMessageBoxes boxes;
    std::unique_ptr<PrintKey> printKey;
    std::unique_ptr<PlatformReport> report;
    QStringList lines;
    QString note;
};
} // namespace

class TestPlatformReport : public QObject
{
    Q_OBJECT

private slots:
    // Known at once: both lines at start.
    void knownAtOnceIsSaidAtStart()
    {
        ReportRig r;
        r.keys().asking = false;
        r.keys().allowed = true;
        r.printKeyCatcher->result = PrintKeyCatcher::Result::Installed;
        r.printKey->HookKeyboard();
        r.report->start();
        QCOMPARE(r.lines, (QStringList{QStringLiteral("Typing: through the portal."),
                                       QStringLiteral("F12: caught through the shortcuts.")}));
        QCOMPARE(r.note, r.lines.join(QLatin1Char('\n')));
    }

    // The desktop being asked: nothing said until it answers, then each line once; the About
    // box's note says meanwhile that it is being asked, and follows every later answer.
    void saidWhenTheDesktopAnswers()
    {
        ReportRig r;
        r.printKey->HookKeyboard();
        r.report->start();
        QVERIFY(r.lines.isEmpty());
        QCOMPARE(r.note, QStringLiteral("Typing: off: the desktop is being asked\n"
                                        "F12: the desktop is being asked to let the shortcuts "
                                        "catch it."));

        r.printKeyCatcher->settle(PrintKeyCatcher::Result::Failed);
        QCOMPARE(r.lines, QStringList{QStringLiteral("F12: not caught: fake")});
        r.keys().answer(false, QStringLiteral("the user said no"));
        QCOMPARE(r.lines, (QStringList{QStringLiteral("F12: not caught: fake"),
                                       QStringLiteral("Typing: off: the user said no")}));
        QCOMPARE(r.note, r.lines.at(1) + QLatin1Char('\n') + r.lines.at(0));

        // Asked again later (the option switched off and on, Forward again): the note follows,
        // the error channel has said its piece.
        r.printKey->UnhookKeyboard();
        r.printKey->HookKeyboard();
        r.printKeyCatcher->settle(PrintKeyCatcher::Result::Installed);
        r.keys().answer(true, QString());
        QCOMPARE(r.lines.size(), 2);
        QCOMPARE(r.note, QStringLiteral("Typing: through the portal.\n"
                                        "F12: caught through the shortcuts."));
    }
};

QTEST_MAIN(TestPlatformReport)
#include "test_platformreport.moc"
