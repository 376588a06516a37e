/*
 * Prints text to a C stream in the local 8-bit encoding, adding the closing newline as needed.
 */
#include "app/commandoutput.h"

void say(const QString &text, FILE *to)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputs("\n", to);
}

void sayText(const QString &text, FILE *to)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    if (!text.endsWith(u'\n'))
        std::fputs("\n", to);
}
