#pragma once

#include "reports/model/reportdocument.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QPrintPreviewDialog;
class QWidget;

// The preview's button "حفظ كملف Excel...", beside its print button: asks for
// a file name and saves the report shown as a workbook. A refused target
// (not a workbook, the database) is told in Arabic and left untouched; a
// save the user stops leaves no file. `doc` must outlive the preview.
QAction *addWorkbookAction(QPrintPreviewDialog &preview, const ReportDocument &doc,
                           const QStringList &protectedFiles);

// Asks where to save; an empty answer is a cancel. Tests put a hook in place
// of the file dialog; nullptr restores the dialog.
using WorkbookFileDialog = std::function<QString(QWidget *parent, const QString &suggested)>;
void setWorkbookFileDialog(WorkbookFileDialog dialog);

// The one line said once a workbook is saved: where it went.
QString savedWorkbookMessage(const QString &path);

// The caption of the button.
QString workbookActionText();
