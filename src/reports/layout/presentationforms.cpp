/*
 * Builds once, on first use, a list of every code of the two Arabic presentation-form blocks with
 * its Unicode decomposition tag, one-step decomposition and NFKC form, then derives from it a map
 * from each base letter to its positional forms.
 */
#include "reports/layout/presentationforms.h"

const QList<PresentationForm> &arabicPresentationForms()
{
    static const QList<PresentationForm> forms = [] {
        QList<PresentationForm> out;
        for (const auto &[from, to] : {std::pair<char16_t, char16_t>{0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}})
            for (char16_t u = from; u && u <= to; ++u) {
                const QChar c(u);
                const QString s(c);
                out.append({u, c.decompositionTag(), c.decomposition(),
                            s.normalized(QString::NormalizationForm_KC)});
            }
        return out;
    }();
    return forms;
}

const QHash<char16_t, QList<char16_t>> &joiningFormsOfLetters()
{
    static const QHash<char16_t, QList<char16_t>> table = [] {
        QHash<char16_t, QList<char16_t>> t;
        for (const PresentationForm &f : arabicPresentationForms()) {
            if (f.tag != QChar::Initial && f.tag != QChar::Medial && f.tag != QChar::Final
                && f.tag != QChar::Isolated)
                continue;
            // Only one-letter decompositions count, so ligature forms that stand for several
            // letters are left out; each letter lists its forms in code order.
            if (f.decomposition.size() == 1)
                t[f.decomposition.at(0).unicode()] << f.code;
        }
        return t;
    }();
    return table;
}
