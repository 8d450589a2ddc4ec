#pragma once

#include <QAbstractScrollArea>

namespace rz {

class ResponseText;

// A read-only view of the response text. It draws only the lines in sight, straight from the
// text's bytes, so that a million received lines cost no more to show than ten. Every append
// moves the view to the end, as the caret of a text box would.
class ResponseView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ResponseView(ResponseText &text, QWidget *parent = nullptr);

    // How a byte is drawn: printable Latin-1 as itself, control bytes as visible symbols.
    static QChar displayChar(unsigned char byte);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onAppended(qsizetype from);
    void onReset();
    void measureLines(qsizetype fromLine);
    void updateScrollBars();
    void scrollToEnd();

    ResponseText &m_text;
    qsizetype m_longestLine = 0;
    qsizetype m_measuredLines = 0;
};

} // namespace rz
