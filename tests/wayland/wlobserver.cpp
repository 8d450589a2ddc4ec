// SPDX-License-Identifier: MIT

// A target window for the Wayland end-to-end tests: one line edit. It reports on stdout, a line
// each, what a test compares:
//   PLATFORM:<name>        once at start (the platform plugin in use)
//   LINE:<text>            each time Enter is pressed (then the edit is cleared)
//   STATE:<n>              each change of the application state (4 = active: it has the focus)
//   KEY:<qt key hex>:<text> each key press that reaches the window
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdio>

namespace {

void report(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class KeyReporter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            report("KEY:" + QByteArray::number(key->key(), 16) + ':' + key->text().toUtf8());
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wlobserver"));
    QApplication::setDesktopFileName(QStringLiteral("wlobserver"));
    KeyReporter keys;
    app.installEventFilter(&keys);
    QLineEdit edit;
    edit.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("observer"));
    edit.resize(400, 40);
    QObject::connect(&edit, &QLineEdit::returnPressed, [&edit] {
        report("LINE:" + edit.text().toUtf8());
        edit.clear();
    });
    QObject::connect(
        &app, &QGuiApplication::applicationStateChanged,
        [](Qt::ApplicationState state) { report("STATE:" + QByteArray::number(int(state))); });
    edit.show();
    report("PLATFORM:" + QGuiApplication::platformName().toUtf8());
    return app.exec();
}
