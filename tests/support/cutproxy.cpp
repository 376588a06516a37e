/*
 * Relays TCP between the program and the server on the proxy's own thread, where run() owns the
 * listener, every socket and the handlers. The constructor blocks until run() has its port, and
 * the destructor stops the loop and joins the thread. cutAfter arms one marker under the mutex;
 * the first program chunk holding it marks its line, and that line's closing server chunk is
 * dropped and both sockets aborted. cutNow reaches the loop through a queued signal.
 */
#include "cutproxy.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

CutProxy::CutProxy(int serverPort) : m_serverPort(serverPort)
{
    start();
    // Released in run() only after the listener has a port and its handlers are connected, so
    // port() is valid once the constructor returns.
    m_ready.acquire();
}

CutProxy::~CutProxy()
{
    // quit() ends exec() in run(); wait() joins, so the sockets and the lambdas that capture
    // run()'s locals are gone before the members are destroyed.
    quit();
    wait();
}

void CutProxy::cutAfter(const QByteArray &marker)
{
    QMutexLocker lock(&m_mutex);
    m_marker = marker;
}

void CutProxy::cutNow()
{
    emit cutRequested();
}

void CutProxy::run()
{
    QTcpServer listener;
    // Port 0 lets the system pick a free port.
    listener.listen(QHostAddress::LocalHost, 0);
    m_port = listener.serverPort();
    struct Line
    {
        QPointer<QTcpSocket> program, server;
        bool cutting = false;
    };
    QList<std::shared_ptr<Line>> lines;
    auto cut = [&](const std::shared_ptr<Line> &line) {
        if (line->program)
            line->program->abort();
        if (line->server)
            line->server->abort();
    };
    QObject context;
    // Queued, with a context object created on the proxy's thread, so the aborts run there even
    // when cutNow() is called from the test's thread.
    connect(this, &CutProxy::cutRequested, &context, [&] {
        for (const auto &line : std::as_const(lines))
            cut(line);
        ++m_cuts;
    }, Qt::QueuedConnection);
    connect(&listener, &QTcpServer::newConnection, &context, [&] {
        while (QTcpSocket *program = listener.nextPendingConnection()) {
            auto line = std::make_shared<Line>();
            line->program = program;
            // Parented to the program socket, the server socket is deleted with it, and the
            // QPointer fields then read null.
            line->server = new QTcpSocket(program);
            lines << line;
            connect(program, &QTcpSocket::readyRead, &context, [this, line] {
                const QByteArray bytes = line->program->readAll();
                {
                    QMutexLocker lock(&m_mutex);
                    // Clearing the marker arms only one line for each cutAfter() call.
                    if (!m_marker.isEmpty() && bytes.contains(m_marker)) {
                        line->cutting = true;
                        m_marker.clear();
                    }
                }
                line->server->write(bytes);
            });
            connect(line->server, &QTcpSocket::readyRead, &context, [this, line, cut] {
                const QByteArray bytes = line->server->readAll();
                // The server's answer ends with ReadyForQuery ('Z', length 5):
                // by then the work is done (committed when it was on its own).
                if (line->cutting && bytes.contains(QByteArray("Z\0\0\0\x05", 5))) {
                    line->cutting = false;
                    ++m_cuts;
                    cut(line);
                    return;
                }
                line->program->write(bytes);
            });
            connect(program, &QTcpSocket::disconnected, line->server, [line] { line->server->disconnectFromHost(); });
            connect(line->server, &QTcpSocket::disconnected, program, [line] {
                if (line->program)
                    line->program->disconnectFromHost();
            });
            // Asynchronous; what the program sends before the connection is up is written into the
            // socket while it is still connecting.
            line->server->connectToHost(QHostAddress::LocalHost, quint16(m_serverPort));
        }
    });
    m_ready.release();
    exec();
}
