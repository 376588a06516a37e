#pragma once

class QWidget;

// Factories of the shell's windows, registered with Navigator by main().
QWidget *createMainMenu();     // Form1
QWidget *createFontWindow();   // Form5
QWidget *createBackupWindow(); // Re
QWidget *createAboutWindow();  // form4
