#pragma once
// Ends the running event loops (the program's, a dialog's) as QCoreApplication::exit does; outside any
// event loop, nothing: exit() there would make every later event loop of the thread return at once (the
// start-up before the program's loop runs, tests). Main thread only.
void ExitRunningLoops();
