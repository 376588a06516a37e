#include "reports/output/printer.h"

#include "kit/platform.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>

using namespace Qt::StringLiterals;

QPrinter &sharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

QString printerSetUpButtonText()
{
    return u"اعتماد الضبط"_s;
}

bool choosePrinter(QWidget *parent)
{
    if (const PrinterDialog &answer = platform().printerDialog)
        return answer(sharedPrinter(), parent);
    QPrintDialog dialog(&sharedPrinter(), parent);
    dialog.setWindowTitle(u"ضبـــط الطابعــة"_s);
    // The dialog only sets the printer up for the reports printed later:
    // its button says so, not "print".
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(printerSetUpButtonText());
    return dialog.exec() == QDialog::Accepted;
}
