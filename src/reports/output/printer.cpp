#include "reports/output/printer.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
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

QString printerSetUpButtonText()
{
    return u"اعتماد الضبط"_s;
}

bool choosePrinter(QWidget *parent)
{
    if (g_printerDialog)
        return g_printerDialog(sharedPrinter(), parent);
    QPrintDialog dialog(&sharedPrinter(), parent);
    dialog.setWindowTitle(u"ضبـــط الطابعــة"_s);
    // The dialog only sets the printer up for the reports printed later:
    // its button says so, not "print".
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(printerSetUpButtonText());
    return dialog.exec() == QDialog::Accepted;
}
