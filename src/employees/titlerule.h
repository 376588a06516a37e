#pragma once

#include "data/recordsource.h"

#include <QString>

// Which job and cadre lists a list title offers and whether the
// inspection-subject panel Frame1 is shown. Only the title's text counts,
// compared exactly.
struct TitleRule
{
    enum class Lists { Normal, Administrators };
    Lists lists = Lists::Normal;
    bool frame1Shown = true;
    bool operator==(const TitleRule &) const = default;
};

TitleRule titleRule(const QString &titleText);

// The record sources of the job (Data4) and cadre (Data11) lists.
struct ListSources
{
    RecordSource jobs;
    RecordSource cadre;
    bool operator==(const ListSources &) const = default;
};
ListSources narrowedSources(TitleRule::Lists lists);
ListSources widenedSources();
