#pragma once

#include <memory>

namespace rz {

class KeystrokeOutput;
class PrintKeyGrab;

// The keystroke output and print-key grab of the platform this build is for.
std::unique_ptr<KeystrokeOutput> makeKeystrokeOutput();
std::unique_ptr<PrintKeyGrab> makePrintKeyGrab();

} // namespace rz
