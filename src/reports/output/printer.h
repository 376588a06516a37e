#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// The printer the printer dialog sets up and every later preview prints on.
QPrinter &sharedPrinter();

// Opens the printer dialog on the shared printer; a cancel changes
// nothing. Tests replace the dialog with a hook (nullptr restores it).
using PrinterDialog = std::function<bool(QPrinter &printer, QWidget *parent)>;
void setPrinterDialog(PrinterDialog dialog);
bool choosePrinter(QWidget *parent);
// The caption of the printer dialog's accepting button: it keeps the set-up, prints nothing.
QString printerSetUpButtonText();
