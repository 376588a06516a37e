#include "reports/output/workbookaction.h"

#include "data/database.h"
#include "data/engineerror.h"
#include "kit/platform.h"
#include "kit/progress.h"
#include "reports/output/workbook/workbook.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QString askFileName(QWidget *parent, const QString &suggested)
{
    if (const WorkbookFileDialog &answer = platform().workbookFileDialog)
        return answer(parent, suggested);
    QFileDialog dialog(parent, workbookActionText().chopped(3), suggested, u"ملف Excel (*.xlsx)"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"xlsx"_s);
    dialog.setLayoutDirection(Qt::RightToLeft);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
}

// The report's name as a file name: what a file system refuses becomes a dash.
QString suggestedPath(const ReportDocument &doc)
{
    QString name = doc.name.isEmpty() ? u"تقرير"_s : doc.name;
    for (QChar &c : name)
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = u'-';
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(name.simplified() + u".xlsx"_s);
}

void save(QWidget *parent, const ReportDocument &doc, const QStringList &protectedFiles)
{
    const QString path = askFileName(parent, suggestedPath(doc));
    if (path.isEmpty())
        return;
    // Nothing may escape into the event loop; a stop is the user's wish, not an error.
    try {
        saveWorkbook(doc, path, protectedFiles);
        platform().showMessage(savedWorkbookMessage(path));
    } catch (const EngineError &e) {
        platform().showMessage(e.message());
    } catch (const WorkStopped &) {
    } catch (...) {
        platform().showMessage(u"تعذر حفظ ملف Excel %1."_s.arg(shownPath(path)));
    }
}

} // namespace

QString savedWorkbookMessage(const QString &path)
{
    return u"حفظ ملف Excel في %1"_s.arg(shownPath(QFileInfo(path).absoluteFilePath()));
}

QString workbookActionText()
{
    return u"حفظ كملف Excel..."_s;
}

QAction *addWorkbookAction(QPrintPreviewDialog &preview, const ReportDocument &doc,
                           const QStringList &protectedFiles)
{
    auto *action = new QAction(workbookActionText(), &preview);
    action->setObjectName(u"saveExcel"_s);
    // A tool button drops the dots of its action's text; this one asks for
    // a file name, and says so.
    action->setIconText(workbookActionText());
    action->setToolTip(workbookActionText());
    QObject::connect(action, &QAction::triggered, &preview,
                     [&preview, &doc, protectedFiles] { save(&preview, doc, protectedFiles); });

    // The print button is the last of the preview's tool bar: this one
    // comes right after it.
    QToolBar *bar = preview.findChild<QToolBar *>();
    if (!bar) {
        bar = new QToolBar(&preview);
        if (preview.layout())
            preview.layout()->addWidget(bar);
    }
    bar->addAction(action);
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
        button->setObjectName(u"saveExcelButton"_s);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAccessibleName(workbookActionText());
    }
    // The preview opens at two thirds of the screen, too narrow on a small
    // screen for its tool bar: this button and print would hide in the
    // bar's overflow menu. As wide as the bar needs, as far as the screen allows.
    if (QScreen *screen = preview.screen())
        preview.setMinimumWidth(std::min(bar->sizeHint().width() + 24,
                                         screen->availableGeometry().width()));
    return action;
}
