#pragma once

#include <functional>

namespace z7 {

class AppCore;
class TfrmMain;

// The program from its command line to its end: the program folder, the
// core, the main window with the about window, the signals and the desktop
// session that end it. `started` runs once the main window is shown.
int runProgram(int argc, char *argv[], const std::function<void(AppCore &, TfrmMain &)> &started = {});

} // namespace z7
