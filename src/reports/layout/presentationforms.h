#pragma once

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>

// Arabic presentation forms (U+FB50-FDFF and U+FE70-FEFF), read once from
// Unicode's own tables: a text measure wants the forms a letter may take in
// a line, a PDF font the letter each form stands for.
struct PresentationForm
{
    char16_t code;
    QChar::Decomposition tag;  // Initial, Medial, Final, Isolated or another
    QString decomposition;     // one step, as Unicode states it
    QString normalised;        // NFKC: what a reader of the page takes it for
};

// Every code of the two blocks, in order.
const QList<PresentationForm> &arabicPresentationForms();

// For a letter, its joining forms (initial, medial, final, isolated).
const QHash<char16_t, QList<char16_t>> &joiningFormsOfLetters();
