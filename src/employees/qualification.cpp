/*
 * Trims the qualification text and cuts its year and probe from its end.
 */
#include "employees/qualification.h"

#include "employees/rules.h"

Qualification qualificationRule(const QString &text)
{
    Qualification q;
    q.text = trimSpaces(text);
    q.year = trimSpaces(q.text.right(4));
    q.probe = trimSpaces(q.text.right(5));
    return q;
}
