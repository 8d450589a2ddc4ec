#pragma once

#include <QList>
#include <functional>
#include <memory>

namespace rz {

class FocusProbe;
class KeystrokeOutput;
class PrintKeyGrab;

// The keystroke output and print-key grab of the platform this build is for.
std::unique_ptr<KeystrokeOutput> makeKeystrokeOutput();
std::unique_ptr<PrintKeyGrab> makePrintKeyGrab();
// Tells whether one of our windows has the keyboard focus. ownWindows lists the window system's
// ids of the toolkit's windows (asked at each look, so keep it cheap); platforms that tell our
// windows by their process do not need it.
std::unique_ptr<FocusProbe> makeFocusProbe(std::function<QList<quintptr>()> ownWindows);

} // namespace rz
