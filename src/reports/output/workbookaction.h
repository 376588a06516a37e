#pragma once

#include "reports/model/reportdocument.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QPrintPreviewDialog;
class QWidget;

// The preview's button "حفظ كملف Excel...", beside its print button: asks for
// a file name (platform().workbookFileDialog answers in the dialog's place
// when set) and saves the report shown as a workbook. A refused target
// (not a workbook, the database) is told in Arabic and left untouched; a
// save the user stops leaves no file. `doc` must outlive the preview.
QAction *addWorkbookAction(QPrintPreviewDialog &preview, const ReportDocument &doc,
                           const QStringList &protectedFiles);

// The one line said once a workbook is saved: where it went.
QString savedWorkbookMessage(const QString &path);

// The caption of the button.
QString workbookActionText();
