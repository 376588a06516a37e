#include "reports/output/printer.h"

#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace {
PrinterDialog g_printerDialog;
}

QPrinter &sharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void setPrinterDialog(PrinterDialog dialog)
{
    g_printerDialog = std::move(dialog);
}

bool choosePrinter(QWidget *parent)
{
    if (g_printerDialog)
        return g_printerDialog(sharedPrinter(), parent);
    QPrintDialog dialog(&sharedPrinter(), parent);
    dialog.setWindowTitle(u"ضبـــط الطابعــة"_s);
    return dialog.exec() == QDialog::Accepted;
}
