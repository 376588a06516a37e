#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <atomic>

// A TCP proxy between the program and the test server, on a thread of its
// own (the program's calls to the server block the test's thread), that can
// cut the line as a broken network would: after the server has answered a
// chosen message, so the work is done on the server and its answer never
// reaches the program; or at once.
class CutProxy : public QThread
{
    Q_OBJECT
public:
    explicit CutProxy(int serverPort);
    ~CutProxy() override;

    int port() const { return m_port; } // on 127.0.0.1

    // The next message of the program that holds `marker` (a statement's
    // text) is passed on; once the server's answer to it is complete, every
    // connection is cut and the answer dropped.
    void cutAfter(const QByteArray &marker);
    // Every connection now.
    void cutNow();
    int cuts() const { return m_cuts; }

signals:
    void cutRequested();

protected:
    void run() override;

private:
    int m_serverPort;
    int m_port = 0;
    QSemaphore m_ready;
    mutable QMutex m_mutex;
    QByteArray m_marker;
    std::atomic<int> m_cuts{0};
};
