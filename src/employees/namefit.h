#pragma once

#include <QList>
#include <QString>

#include <functional>

// A name brought to the gauge's width in one step, as a clerk would by
// hand: kashidas put where Arabic writing takes them (after a letter that
// joins the next one, inside a word), none at a word's ends, none after a
// letter that does not join the next (ا د ذ ر ز و ة ء ...), none between
// lam and alef (their ligature stays whole). Nothing but kashidas changes.
struct NameFit
{
    enum class Outcome {
        Suitable,   // already suitable; nothing to change
        Fitted,     // `name` is the fitted name
        Empty,      // no name
        TooWide,    // wider than the box even without its kashidas
        NoJoint,    // no place in the name takes a kashida
        CannotReach, // one kashida more passes the band, or kashidas do not widen it
    };
    Outcome outcome = Outcome::Empty;
    QString name; // the fitted name; the given one (spaces at its ends taken away) otherwise

    bool fits() const { return outcome == Outcome::Suitable || outcome == Outcome::Fitted; }
};

// Measures a text in twips; the window passes the gauge's own measure,
// tests a plain formula.
using WidthTwips = std::function<double(const QString &)>;

// The name with spaces and kashidas at its two ends taken away (leaving the
// name box would trim the spaces and refuses the kashidas), then, while it
// is as wide as the box or wider, kashidas taken out of its longest run,
// then kashidas put in, one at a time and spread over its words (the end of
// each word first), until the measure lies strictly inside the gauge's band.
NameFit fitNameWidth(const QString &name, const WidthTwips &width);

// The places of `text` (positions of the letters they come before) where a
// kashida may stand, in text order.
QList<int> kashidaJoints(const QString &text);

// The clerk's words for an outcome that is no fit.
QString nameFitFailure(NameFit::Outcome outcome);
