// SPDX-License-Identifier: MIT

#pragma once

#include "support/testsupport.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <sys/types.h>

class QProcess;

namespace rz::e2e {

// A virtual X server (Xvfb) of the test's own, on a display number it picks itself, so that
// tests running side by side never share one.
class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts the server and waits until it takes connections; false with the reason otherwise.
    bool start(QString *error);
    // ":N"
    QString display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
};

// Runs an X tool (xdotool, setxkbmap, ...) on the test's display; false when it failed, with a
// warning unless the failure is an answer the caller polls for.
bool runTool(const QString &program, const QStringList &arguments, QString *output = nullptr,
             bool quiet = false);

// Ends a process the test started, if it still runs: asked to end (its closing steps run), then
// killed if it has not ended within the grace period.
void endProcess(QProcess &process, int graceMs = 5000);

// Gives the window the keyboard focus and waits until the toolkit knows it has it.
bool focus(QWidget &window);

// A window that records the keys it gets, as the application in front would.
class KeyRecorder : public QWidget
{
public:
    KeyRecorder();
    QString typed;   // the text the keys typed; Enter as a line feed
    QList<int> keys; // every key press, the toolkit's key codes
    void clear();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace rz::e2e

// The main of an end-to-end test: its own X server first, then the application on it. The test
// class takes the reason why it must skip (empty when the server runs).
#define RZ_E2E_MAIN(TestClass)                                                                     \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        rz::e2e::XServer server;                                                                   \
        QString error;                                                                             \
        const bool up = server.start(&error);                                                      \
        if (up) {                                                                                  \
            qputenv("DISPLAY", server.display().toLocal8Bit());                                    \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                     \
        } else {                                                                                   \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        }                                                                                          \
        QApplication app(argc, argv);                                                              \
        TestClass test(up ? QString() : rz::test::missingTool(error));                             \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
