#pragma once

#include <QString>
#include <QStringList>

// Which 1-secret list reports a list title calls for, judged by its wording
// alone, in the order they are printed. Characters are compared exactly:
// kashidas and spaces count like any other letter.
QStringList chooseReports(const QString &title);

// Pattern "*a*" (pieces = {a}) or "*a*b*" (pieces = {a, b}): the title holds a,
// and b occurs after the end of the first occurrence of a.
bool matchesPieces(const QString &title, const QStringList &pieces);

// The text the title chooser shows before a title is chosen.
QString reportPromptText();
