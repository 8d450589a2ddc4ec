// SPDX-License-Identifier: MIT

#pragma once

#include <stdexcept>

namespace rz {

// A failing call on the serial port; what() is the description shown to the user.
class CommError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace rz
