// Makes sery1.pdf, the empty 1-secret form beside the program, with the
// report engine itself, so the paper form and the printed lists look alike.
//   makeblankform DEFINITION.rpt OUT.pdf

#include "data/engineerror.h"
#include "reports/output/reportoutput.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: makeblankform DEFINITION.rpt OUT.pdf\n", stderr);
        return 2;
    }
    try {
        ReportRequest blank;
        blank.definition = args.at(1);
        blank.blank = true;
        ReportOutput::run(blank, args.at(2));
    } catch (const EngineError &e) {
        std::fputs(e.message().toLocal8Bit().constData(), stderr);
        std::fputs("\n", stderr);
        return 1;
    }
    return 0;
}
