#include "reports/ui/reportengine.h"

#include "data/database.h"
#include "data/engineerror.h"
#include "data/places.h"

ReportEngine::ReportEngine(QObject *parent, const QString &objectName) : QObject(parent)
{
    setObjectName(objectName);
}

void ReportEngine::setReportFileName(const QString &path)
{
    if (path != m_request.definition)
        m_prepared.reset();
    m_request.definition = path;
}

QString ReportEngine::reportPath(const QString &folder, const QString &name)
{
    // A definition the office changed, in its own folder, wins over the shipped one.
    return shippedFile(folder, name);
}

bool ReportEngine::prepare()
{
    try {
        m_prepared = ReportDefinition::load(m_request.definition);
        return true;
    } catch (const EngineError &) {
        // Not an error yet: the run reads the definition again and raises it.
        m_prepared.reset();
        return false;
    }
}

void ReportEngine::setSelectionFormula(const QString &formula)
{
    m_request.title = titleOfSelectionFormula(formula);
}

ReportDocument ReportEngine::build()
{
    return ReportOutput::build(request(), m_prepared ? &*m_prepared : nullptr);
}

void ReportEngine::run()
{
    ReportOutput::run(request(), m_pdfFile, m_prepared ? &*m_prepared : nullptr);
}

void ReportEngine::run(const ReportRequest &request)
{
    // A request is read afresh, as the old control read its definition
    // again before each run.
    m_prepared.reset();
    m_request = request;
    run();
}
