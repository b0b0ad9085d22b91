#pragma once
// A scripted HTTP server on 127.0.0.1 for the web tests, running in its own thread so that a
// client blocking its caller still gets answers. Each path gets a status, header lines, a body
// and a delay; every request is recorded. Absolute-form targets ("GET http://host/x") are answered
// from the same script by their path, as a proxy would. The TLS variant serves a self-signed
// certificate made at run time; certificateFile() names its PEM for the client's trust seam.
#include "support/temp_folder.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <condition_variable>
#include <mutex>

class QThread;

namespace testsupport {

class LocalHttpServer {
public:
    struct Reply {
        int status = 200;
        QList<QByteArray> headers;  // "Name: value"
        QByteArray body;
        int delayMs = 0;
    };
    struct Request {
        QByteArray method, target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Values of the header lines of that name (ASCII case ignored), in order.
        QList<QByteArray> values(const QByteArray& name) const;
        QByteArray value(const QByteArray& name) const { return values(name).value(0); }
        bool has(const QByteArray& name) const { return !values(name).isEmpty(); }
    };
    enum class Mode { Plain, Tls };

    // certificateIp: the address the TLS certificate is made out to.
    explicit LocalHttpServer(Mode mode = Mode::Plain, const QByteArray& certificateIp = "127.0.0.1");
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Empty when the server is up, else why it is not.
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // "127.0.0.1:PORT"
    QString authority() const;
    // "http://127.0.0.1:PORT" + path (https for the TLS variant).
    QString url(const QString& path = QString()) const;
    QString certificateFile() const { return m_certificateFile; }

    // Unscripted paths answer 404.
    void setReply(const QByteArray& path, const Reply& reply);
    QList<Request> requests() const;
    void clearRequests();

private:
    struct Shared;
    void run();
    bool makeCertificate(const QByteArray& ip);

    Mode m_mode;
    QString m_error;
    quint16 m_port = 0;
    TempFolder m_dir;
    QString m_certificateFile;
    QByteArray m_certificatePem, m_keyPem;
    QThread* m_thread = nullptr;
    Shared* m_shared = nullptr;
};

}  // namespace testsupport
