// What each box of the record form does as the clerk enters it, types into
// it and leaves it, and the name gauge above the name box.
#include "employees/employeewindow.h"

#include "ui_Form3.h"

#include "data/datacontrol.h"
#include "data/nationalid.h"
#include "employees/namefit.h"
#include "employees/namegauge.h"
#include "employees/qualification.h"
#include "employees/rules.h"
#include "employees/texts.h"
#include "kit/bindings.h"
#include "kit/platform.h"
#include "kit/windowkit.h"

#include <QFocusEvent>
#include <QKeyEvent>

using namespace EmployeeTexts;

namespace {

// Focus that moves because a message box or a list popped up, or because
// another window became active, is not the user leaving or entering a box.
bool userFocusChange(QEvent *event)
{
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

void EmployeeWindow::routeBoxEvents()
{
    m_boxes[ui->Text1] = {[this] { enterName(); }, [this] { leaveName(); },
                          [this](QKeyEvent *) { measureName(); }, // before the character reaches the box
                          [this](QKeyEvent *) { measureName(); }};
    m_boxes[ui->Text2].left = [this] { leaveQualification(); };
    m_boxes[ui->Text4] = {[this] { enterId(); }, [this] { leaveId(); }, {}, [this](QKeyEvent *) { idTyped(); }};
    for (QLineEdit *box : {ui->Text3, ui->Text13, ui->Text14, ui->Text15})
        m_boxes[box].left = [this, box] { leaveTrimmed(box); };
    m_boxes[ui->Text11] = {[this] { enterTelephone(); }, [this] { leaveTelephone(); }, {}, {}};
    m_boxes[ui->Text19] = {[this] { enterSearch(); }, {}, [this](QKeyEvent *key) { searchKeyPressed(key); }, {}};
    // Leaving the title list or the add and delete buttons narrows the lists to the title.
    for (QWidget *w : {static_cast<QWidget *>(ui->DBCombo2), static_cast<QWidget *>(ui->Command6),
                       static_cast<QWidget *>(ui->Command7)})
        m_boxes[w].left = [this] { guarded([this] { narrowLists(); }); };
    m_boxes[ui->DBCombo10].keyReleased = [this](QKeyEvent *key) { cadreKeyReleased(key); };
    if (ui->DBCombo10->lineEdit())
        m_boxes[ui->DBCombo10->lineEdit()].keyReleased = [this](QKeyEvent *key) { cadreKeyReleased(key); };
    m_boxes[ui->Frame2].mouse = [this](QEvent *event) {
        if (event->type() == QEvent::MouseMove)
            expandStaffPanel();
    };
    m_boxes[ui->Label31].mouse = [this](QEvent *event) { switchPressed(event); };
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.key()->installEventFilter(this);
}

bool EmployeeWindow::eventFilter(QObject *watched, QEvent *event)
{
    const auto box = m_boxes.constFind(watched);
    if (m_closing || box == m_boxes.cend())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        if (m_refocusing || !userFocusChange(event))
            break;
        const auto &handler = event->type() == QEvent::FocusIn ? box->entered : box->left;
        if (handler)
            handler();
        break;
    }
    case QEvent::KeyPress:
        if (box->keyPressed)
            box->keyPressed(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::KeyRelease:
        if (box->keyReleased)
            box->keyReleased(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        if (box->mouse)
            box->mouse(event);
        break;
    default:
        break;
    }
    // Nothing is taken from the box: it still gets every event.
    return QWidget::eventFilter(watched, event);
}

void EmployeeWindow::enterName()
{
    measureName();
}

void EmployeeWindow::leaveName()
{
    const QString text = ui->Text1->text();
    const QChar kashida(0x0640);
    if (text.endsWith(kashida) || text.startsWith(kashida)) {
        m_refocusing = true;
        ui->Text1->setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
        platform().showMessage(kMsgKashidaAtEnds);
        return;
    }
    ui->Text1->setText(trimSpaces(text));
    measureName();
}

void EmployeeWindow::leaveQualification()
{
    const Qualification q = ::qualificationRule(ui->Text2->text());
    ui->Text2->setText(q.text);
    ui->Text12->setText(q.year);
    ui->Text16->setText(q.probe);
    m_probeKey = currentKey();
    m_probe = q.probe;
}

void EmployeeWindow::enterId()
{
    m_idOnEntry = ui->Text4->text();
}

void EmployeeWindow::leaveId()
{
    ui->Text4->setText(NationalId::folded(ui->Text4->text())); // trimmed, in ASCII digits
}

void EmployeeWindow::leaveTrimmed(QLineEdit *box)
{
    box->setText(trimSpaces(box->text()));
}

void EmployeeWindow::enterTelephone()
{
    const QString text = ui->Text11->text();
    if (isNumeric(text) && trimSpaces(text).toDouble() == 0)
        ui->Text11->setText(QString());
}

void EmployeeWindow::leaveTelephone()
{
    if (ui->Text11->text().isEmpty())
        ui->Text11->setText(QStringLiteral("0"));
}

void EmployeeWindow::enterSearch()
{
    ui->Text19->setText(QString());
}

void EmployeeWindow::searchKeyPressed(QKeyEvent *key)
{
    if (!key->text().isEmpty())
        search(key->key()); // keys that type a character, Enter and Backspace included
}

void EmployeeWindow::cadreKeyReleased(QKeyEvent *key)
{
    if (key->key() == Qt::Key_Delete && !key->isAutoRepeat())
        m_cadreList->setText(QStringLiteral("0"));
}

void EmployeeWindow::idTyped()
{
    trapAll([this] {
        // The duplicate source is asked afresh at each key: an ID stored
        // earlier in this visit counts too.
        if (m_browser.idHeldByAnother(ui->Text4->text(), m_duplicates->recordSource().table)) {
            ui->Text4->setText(m_idOnEntry);
            platform().showMessage(kMsgDuplicateId);
        }
    });
}

// ------------------------------------------------------------ the gauge

namespace {
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 192, 0); // colour number 0xC000
} // namespace

void EmployeeWindow::measureName()
{
    setGaugeCaption(QString());
    setGaugeCaption(ui->Text1->text());
    m_nameSuitable = nameWidthSuitable(nameWidthTwips(ui->Label9->text()));
    fillBackground(ui->Label9, m_nameSuitable ? kGreen : kRed);
    const QString verdict = m_nameSuitable ? ui->Label11->text() : ui->Label10->text();
    ui->Label9->setAccessibleName(verdict);
    ui->Picture1->setAccessibleName(verdict);
}

void EmployeeWindow::setGaugeCaption(const QString &text)
{
    // The measuring label is sized to its caption and keeps its right edge.
    const double width = nameWidthTwips(text);
    const double rightEdge = 3695;
    ui->Label9->setText(text);
    // Sized to its caption as a whole; the gauge strip shows only its top.
    const int height = qMax(twips(100), QFontMetrics(ui->Label9->font()).height());
    ui->Label9->setGeometry(twips(rightEdge - width), 0, qMax(1, twips(width)), height);
}

void EmployeeWindow::fitName()
{
    if (m_closing)
        return;
    const NameFit fit = fitNameWidth(ui->Text1->text(), nameWidthTwips);
    if (!fit.fits()) {
        platform().showMessage(nameFitFailure(fit.outcome));
        return;
    }
    // Put in as if typed: the record holds the fitted name from now on.
    if (fit.name != ui->Text1->text())
        ui->Text1->setText(fit.name);
    measureName();
}
