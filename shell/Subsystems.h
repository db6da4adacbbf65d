#pragma once
// The program's wiring of its subsystems, defined in the program entry (shell/main.cpp) because only the
// entry links every library. The wiring test compiles the entry without its main() and calls the same
// two functions, so what it opens is exactly what the program offers.

// Enters every subsystem's screens into the screen registry (one call per subsystem library).
void RegisterSubsystems();
// Points the shell's service hooks (dispatcher, main-window commands) at the data modules of this build;
// call after the data modules exist.
void ConnectDataModules();
