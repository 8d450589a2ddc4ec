// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// What both firmware downloads say to a balance and how both add up what they sent.
namespace rz {

// The line end of every command to the balance.
inline const QByteArray kCrLf = QByteArrayLiteral("\r\n");
// Resets the command state of a balance that runs its firmware.
inline const QByteArray kQaxrs = QByteArrayLiteral("QAXRS\r\n");
// Puts a balance that runs its firmware into download mode (the C161: its watchdog restarts it
// into the bootstrap loader).
inline const QByteArray kDownload = QByteArrayLiteral("DOWNLOAD\r\n");

// The byte sum the balance checks after the last block: `sum` and every byte of `bytes`, each
// taken as 0 to 255, modulo 2^32 ("CHK " shows its low 16 bits).
quint32 addToChecksum(quint32 sum, QByteArrayView bytes);

} // namespace rz
