// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>

namespace rz {

// What a send takes its bytes from, a piece at a time as the transmit buffer has room. The queue
// may change between pieces (handlers run while a send waits), so it is asked afresh each time.
class SendQueue
{
public:
    virtual ~SendQueue() = default;

    virtual bool isEmpty() const = 0;
    // The bytes that go out next: as many as room, or one more where a unit of the queue is two
    // bytes on the line and goes out whole. Not empty while the queue is not.
    virtual QByteArray next(int room) = 0;
    // What next() gave has gone out to the port: drops it from the queue.
    virtual void dropNext() = 0;
};

} // namespace rz
