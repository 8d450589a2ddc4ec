// SPDX-License-Identifier: MIT

#pragma once

#include "sim/balancemodel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace rz::sim {

// The simulated balance on a pseudo-terminal: the program opens slavePath() like any serial
// device, and the model answers on the master side. Runs in the thread's event loop.
//
// A pseudo-terminal has no line time and takes neither parity nor 7 data bits, but it keeps the
// speed and RTS/CTS the program sets: bytes the program sends at another speed than the
// balance's arrive garbled, and so do the balance's own to a program at another speed.
class PtyBalance : public QObject
{
    Q_OBJECT
public:
    explicit PtyBalance(BalanceModel::Options options, QObject *parent = nullptr);
    ~PtyBalance() override;

    // Creates the pseudo-terminal (raw, no echo) and starts the model.
    bool open(QString *error = nullptr);
    QString slavePath() const { return m_slavePath; }

    // Everything the program has sent so far.
    const QByteArray &received() const { return m_received; }
    void clearReceived()
    {
        m_received.clear();
        m_arrivals.clear();
    }

    // What the program sent, one piece per run of equal line settings as the program had set
    // them on its side when the piece was read (the master side shows the speed and RTS/CTS).
    struct Arrival
    {
        qint64 firstMs; // on the balance's clock
        qint64 lastMs;
        QByteArray bytes; // as sent; the balance got them garbled when `garbled`
        int baud;
        bool rtsCts;
        bool garbled;
    };
    const std::vector<Arrival> &arrivals() const { return m_arrivals; }
    // The speed and RTS/CTS the program has set on its side now; false when they cannot be read.
    bool programLine(int *baud, bool *rtsCts) const;
    // Sends bytes as if the balance sent them, after what is already queued.
    void send(const QByteArray &bytes);
    // Bytes queued but not yet taken by the pseudo-terminal.
    qsizetype pendingOutput() const { return m_out.size() - m_outPos; }

    // Holds back what the program writes (its output stays in its driver queue) and lets it go.
    void holdProgramOutput(bool hold);
    // The device disappears: the master side is closed.
    void closeMaster();

    BalanceModel &model() { return *m_model; }

signals:
    void bytesReceived(const QByteArray &bytes);

private:
    void onReadable();
    void onWritable();
    void onTick();
    void scheduleTick();
    void flushOut();

    BalanceModel::Options m_options;
    std::unique_ptr<BalanceModel> m_model;
    QElapsedTimer m_clock;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_tick = nullptr;
    QByteArray m_out;
    qsizetype m_outPos = 0; // what of m_out has gone out already
    QByteArray m_received;
    std::vector<Arrival> m_arrivals;
};

} // namespace rz::sim
