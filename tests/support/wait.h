// SPDX-License-Identifier: MIT

#pragma once

#include <functional>

namespace rz::test {

// Handles events until the condition holds or the time is up; the condition's last value.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

} // namespace rz::test
