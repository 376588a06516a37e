#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <memory>

// The print preview records each page as a QPicture. A QPicture keeps a run
// of text as its characters and, when the preview shows the page, lays them
// out again from left to right: a right-to-left run that begins or ends with
// a neutral character (a bracket, a space, a colon) then shows it on the
// wrong side and unmirrored, and the runs of a line fall out of order.
//
// PreviewDevice stands between the report and the preview's printer: every
// drawing passes through unchanged, except that each run of text is handed
// on framed by a mark of its own direction (RLM or LRM). Framed so, the run
// reads the same when it is laid out again, and the preview shows what the
// printer prints.
class PreviewDevice : public QPaintDevice
{
public:
    explicit PreviewDevice(QPaintDevice *target);
    ~PreviewDevice() override;

    QPaintEngine *paintEngine() const override;

    // Whether pages painted on `device` are recorded as pictures (the print
    // preview) and need this device in between.
    static bool records(QPaintDevice *device);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QPaintDevice *m_target;
    std::unique_ptr<QPaintEngine> m_engine;
};
