#pragma once
#include <exception>

// The program's wiring of its subsystems, defined in the program entry (shell/main.cpp) because only the
// entry links every library. The wiring test compiles the entry without its main() and calls the same
// functions, so what it opens is exactly what the program offers and shows what the program shows.

// Enters every subsystem's screens into the screen registry (one call per subsystem library).
void RegisterSubsystems();
// Points the shell's service hooks (dispatcher, main-window commands) at the data modules of this build;
// call after the data modules exist.
void ConnectDataModules();
// What becomes of an error raised inside a widget's own event (a grid cell or an editor handing its value
// to a field rule) and of one that reaches the event loop: the message dialog shows it; one that reaches
// the event loop is logged first, and a silent abort ends its operation quietly.
void InstallUiErrorReporter();
void ReportEventLoopError(std::exception_ptr error);
