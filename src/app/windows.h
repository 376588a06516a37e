#pragma once

class QWidget;

// Factories of the shell's windows, registered with Navigator by main().
QWidget *createMainMenu();     // Form1
QWidget *createFontWindow();   // Form5
QWidget *createBackupWindow(); // Re
QWidget *createAboutWindow();  // form4

// Registers every window of the program with Navigator under its name: the
// one place that knows them all (main() and the tests of the whole program).
void registerProgramWindows();
