#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// The printer the printer dialog sets up and every later preview prints on.
QPrinter &sharedPrinter();

// Opens the printer dialog on the shared printer (or platform().printerDialog
// in its place); a cancel changes nothing.
bool choosePrinter(QWidget *parent);
// The caption of the printer dialog's accepting button: it keeps the set-up, prints nothing.
QString printerSetUpButtonText();
