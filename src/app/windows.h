#pragma once

// Registers every window of the program with Navigator under its name: the
// one place that knows them all (main() and the tests of the whole program).
void registerProgramWindows();
