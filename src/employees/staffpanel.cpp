// The slide-out staff panel of the employee window: the name list, the
// orderings and their captions, the review list and its name fitting, the
// search by national ID, and the blank form.
#include "employees/employeewindow.h"

#include "ui_Form3.h"

#include "data/datacontrol.h"
#include "data/nationalid.h"
#include "data/places.h"
#include "employees/heldrecords.h"
#include "employees/namefit.h"
#include "employees/rules.h"
#include "employees/texts.h"
#include "kit/bindings.h"
#include "kit/platform.h"

#include <QMouseEvent>
#include <QRegularExpression>

#include <utility>

using namespace EmployeeTexts;

void EmployeeWindow::collapseStaffPanel()
{
    setStaffPanel(referenceWidthTwips() - 100, 100);
}

void EmployeeWindow::expandStaffPanel()
{
    setStaffPanel(referenceWidthTwips() - 4815, 4815);
}

void EmployeeWindow::setStaffPanel(double leftTwips, double widthTwips)
{
    m_panelWidth = widthTwips;
    ui->Frame2->setGeometry(twips(leftTwips), ui->Frame2->y(), twips(widthTwips), ui->Frame2->height());
    // The controls of the collapsed panel cannot be seen: Tab passes them by.
    // (A part whose focus goes to its control, such as the grid's viewport,
    // follows that control: setting it would set the control.)
    if (m_panelFocus.isEmpty())
        for (QWidget *w : ui->Frame2->findChildren<QWidget *>())
            if (!w->focusProxy() && w->focusPolicy() != Qt::NoFocus)
                m_panelFocus.insert(w, w->focusPolicy());
    const bool open = widthTwips > 100;
    for (auto it = m_panelFocus.cbegin(); it != m_panelFocus.cend(); ++it)
        it.key()->setFocusPolicy(open ? it.value() : Qt::NoFocus);
}

double EmployeeWindow::referenceWidthTwips() const
{
    return toTwips(ui->Shape3_1->width());
}

void EmployeeWindow::centreOrderingCaptions()
{
    for (QLabel *l : {ui->Label31, ui->Label32, ui->Label33, ui->Label34}) {
        double left = (m_panelWidth - toTwips(l->width())) / 2.0;
        // The switch and its shadow share their line with the delete button:
        // a caption wider than the space beside the button starts after it.
        if ((l == ui->Label31 || l == ui->Label32) && m_panelWidth > 100) {
            const double shadow = l == ui->Label32 ? 25 : 0;
            left = qMax(left, toTwips(ui->Command7->geometry().right() + 1) + 60 + shadow);
        }
        // The heading shares its line with the review list's fit button.
        if ((l == ui->Label33 || l == ui->Label34) && !ui->Command12->isHidden() && m_panelWidth > 100) {
            const double shadow = l == ui->Label33 ? 15 : 0;
            left = qMax(left, toTwips(ui->Command12->geometry().right() + 1) + 60 + shadow);
        }
        l->move(twips(left), l->y());
    }
}

void EmployeeWindow::setPairCaption(QLabel *front, QLabel *shadow, const QString &text)
{
    // The ordering captions are sized to their text, so centreOrderingCaptions() can centre them.
    for (QLabel *l : {front, shadow}) {
        l->setText(text);
        l->resize(QFontMetrics(l->font()).horizontalAdvance(text) + 4, l->height());
    }
    front->setAccessibleName(text);
    shadow->setAccessibleName(text);
}

// ---------------------------------------------------------- orderings

void EmployeeWindow::switchOrdering()
{
    trapAll([this] {
        leaveBoxes();
        if (ui->Label31->text() == kTitleOffer) {
            setPairCaption(ui->Label31, ui->Label32, kAlphabeticalOffer);
            m_titleChooser->setText(kChooserPrompt);
            orderByTitle();
        } else {
            setPairCaption(ui->Label31, ui->Label32, kTitleOffer);
            m_browser.order(StaffOrdering::Alphabetical);
        }
        setPairCaption(ui->Label34, ui->Label33, ui->Label31->text());
        centreOrderingCaptions();
        arrived();
    });
}

void EmployeeWindow::switchPressed(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        m_switchDoubleClicked = true;
        return;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // A double-click is one click: the release that ends it does nothing.
    const bool second = std::exchange(m_switchDoubleClicked, false);
    if (!second && mouse->button() == Qt::LeftButton && ui->Label31->rect().contains(mouse->position().toPoint()))
        switchOrdering();
}

void EmployeeWindow::orderByTitle()
{
    trapAll([this] {
        m_browser.order(StaffOrdering::ByTitle);
    });
}

void EmployeeWindow::titleChosen()
{
    if (m_closing)
        return;
    const QVariant number = m_titleChooser->storedValue();
    ui->Text18->setText(number.isNull() ? QString() : number.toString());
    orderByChosenTitle();
}

void EmployeeWindow::orderByChosenTitle()
{
    trapAll([this] {
        if (m_titleChooser->text() == kChooserPrompt)
            return;
        // A text that names no title has no number: the ordering in force stays.
        static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
        const QString number = ui->Text18->text();
        bool whole = false;
        const qint64 title = number.toLongLong(&whole);
        if (!integer.match(number).hasMatch() || !whole)
            return;
        setPairCaption(ui->Label31, ui->Label32, kTitleOffer);
        m_browser.order(StaffOrdering::OneTitle, title);
        setPairCaption(ui->Label34, ui->Label33, m_titleChooser->text());
        centreOrderingCaptions();
        arrived();
    });
}

void EmployeeWindow::orderingChosen(StaffOrdering ordering)
{
    // The fit of every name is offered over the review list only.
    ui->Command12->setVisible(ordering == StaffOrdering::Review);
}

// -------------------------------------------------------- review list

void EmployeeWindow::showReviewList()
{
    trapAll([this] {
        if (!m_staff->isOpen())
            return;
        leaveBoxes();
        m_staff->updateRecord(); // what was typed counts
        setPairCaption(ui->Label31, ui->Label32, kTitleOffer);
        m_titleChooser->setText(kChooserPrompt);
        m_browser.order(StaffOrdering::Review);
        centreOrderingCaptions();
        arrived();
    });
}

QVariantList EmployeeWindow::reviewIds()
{
    QVariantList ids;
    for (const HeldRecord &r : heldRecords(*m_staff->database(), true))
        ids << r.id;
    return ids;
}

void EmployeeWindow::reviewListRead(int count)
{
    setPairCaption(ui->Label34, ui->Label33, QStringLiteral("%1 (%2)").arg(kReviewCaption).arg(count));
}

void EmployeeWindow::fitReviewNames()
{
    guarded([this] {
        if (!m_staff->isOpen() || !m_browser.reviewing())
            return;
        leaveBoxes();
        m_staff->updateRecord(); // what was typed counts
        const QList<NameFitProposal> proposals = proposeNameFits(*m_staff->database());
        QStringList lines;
        int fitted = 0;
        for (const NameFitProposal &p : proposals) {
            if (!p.after.isEmpty()) {
                lines << kFitLine.arg(p.before, p.after);
                ++fitted;
            }
        }
        for (const NameFitProposal &p : proposals)
            if (p.after.isEmpty())
                lines << kFitLineUnfit.arg(p.before, nameFitFailure(NameFit::Outcome(p.outcome)));
        if (fitted == 0) {
            platform().showMessage(proposals.isEmpty() ? kMsgNoNameToFit : kMsgNoNameToFit + u'\n' + lines.join(u'\n'));
            return;
        }
        if (!platform().askYesNoOverList(kAskFitNames.arg(fitted), lines))
            return;
        const int stored = storeNameFits(*m_staff->database(), proposals);
        m_browser.reread();
        centreOrderingCaptions();
        arrived();
        narrowLists();
        if (stored < fitted)
            platform().showMessage(kMsgFitNamesChanged.arg(stored).arg(fitted - stored));
    });
}

// ------------------------------------------------------ search, form

void EmployeeWindow::search(int key)
{
    guarded([&] {
        Recordset &rs = m_staff->recordset();
        QString missed;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString text = NationalId::asciiDigits(ui->Text19->text());
            if (isNumeric(text)) {
                rs.findFirst(QStringLiteral("Num14"), text);
                m_staff->updateRecord();
                if (rs.noMatch())
                    missed = text;
            } else {
                platform().showMessage(kMsgBadSearch);
                ui->Text19->setText(kSearchHint);
            }
        }
        // An empty list has no first record to show.
        const bool first = rs.noMatch() && rs.recordCount() > 0;
        if (first)
            rs.moveFirst();
        // The gauge judges the record the search shows, not the one left.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || first)
            arrived();
        // A miss is said, so the first record shown is never taken for the
        // one asked for, and the box lets the typed ID go.
        if (!missed.isEmpty()) {
            platform().showMessage(searchMissText(missed));
            ui->Text19->setText(QString());
        }
    });
}

QString EmployeeWindow::searchMissText(const QString &id) const
{
    QString text = kMsgSearchMiss.arg(id);
    // A list of some records only may leave out the one asked for.
    if (m_browser.showsPart() && m_browser.idStored(id))
        text += u'\n' + (m_browser.reviewing() ? kMsgSearchOutsideReview : kMsgSearchOutsideTitle);
    return text;
}

void EmployeeWindow::printBlankForm()
{
    guarded([] { platform().openDocument(shippedFile(platform().programFolder(), QStringLiteral("sery1.pdf"))); });
}
