/*
 * Answers HTTP requests on a loopback port from a table of scripted replies and records each one
 * that arrived whole. The constructor makes the certificate when TLS is wanted, starts a thread on
 * run() and blocks until run() reports that listening worked or failed, so port and error text are
 * settled before the caller reads them. In that thread a connection gathers bytes until header and
 * body are complete, looks its reply up and sends it, at once or after a delay. Both threads reach
 * the replies and the record through the mutex in Shared, which is freed after the thread has been
 * joined.
 */
#include "support/local_http_server.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace testsupport {

// State that both threads use while the server runs. m_port and m_error stay outside because run()
// writes them once, before ready is set, and the constructor's wait makes them visible to the
// caller.
struct LocalHttpServer::Shared {
    mutable std::mutex mutex;
    std::condition_variable readyChanged;
    // The condition the constructor waits for. When run() notifies before the wait begins, the
    // notification is lost, but this flag lets the wait return at once.
    bool ready = false;
    QHash<QByteArray, Reply> replies;
    QList<Request> requests;
};

namespace {

// Codes without a phrase of their own get "Status", so a scripted 304 goes out as "HTTP/1.1 304
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray pathOf(const QByteArray& target)
{
    QByteArray path = target;
    const qsizetype scheme = path.indexOf("://");
    if (scheme >= 0) {
        const qsizetype slash = path.indexOf('/', scheme + 3);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    const qsizetype query = path.indexOf('?');
    return query < 0 ? path : path.left(query);
}

}  // namespace

QList<QByteArray> LocalHttpServer::Request::values(const QByteArray& name) const
{
    QList<QByteArray> out;
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            out.append(v);
    return out;
}

LocalHttpServer::LocalHttpServer(Mode mode, const QByteArray& certificateIp) : m_mode(mode), m_shared(new Shared)
{
    if (mode == Mode::Tls && !makeCertificate(certificateIp)) {
        m_error = QStringLiteral("cannot make the test certificate");
        return;
    }
    m_thread = QThread::create([this] { run(); });
    m_thread->start();
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->readyChanged.wait(lock, [this] { return m_shared->ready; });
}

LocalHttpServer::~LocalHttpServer()
{
    // The thread is absent when the certificate could not be made. Otherwise its event loop is
    // ended and the thread joined before Shared goes, because the handlers in it hold a pointer to
    // Shared.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
    delete m_shared;
}

QString LocalHttpServer::authority() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

QString LocalHttpServer::url(const QString& path) const
{
    return (m_mode == Mode::Tls ? QStringLiteral("https://") : QStringLiteral("http://")) + authority() + path;
}

void LocalHttpServer::setReply(const QByteArray& path, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->replies.insert(path, reply);
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->requests;
}

void LocalHttpServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->requests.clear();
}

bool LocalHttpServer::makeCertificate(const QByteArray& ip)
{
    if (!m_dir.valid())
        return false;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // The field counts from zero: 2 stands for X.509 version 3, the version that allows the
        // extension added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), long(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff));
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(ip.constData()), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        const QByteArray san = "IP:" + ip;
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, san.constData());
        ok = extension && X509_add_ext(cert, extension, -1) == 1;
        X509_EXTENSION_free(extension);
        // Signing comes last because the signature covers the fields and the extension set before
        // it.
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        BIO* certBio = BIO_new(BIO_s_mem());
        BIO* keyBio = BIO_new(BIO_s_mem());
        ok = PEM_write_bio_X509(certBio, cert) == 1 &&
             PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        char* data = nullptr;
        long size = BIO_get_mem_data(certBio, &data);
        // The bytes belong to the memory BIO, so they are copied before it is freed.
        m_certificatePem = QByteArray(data, size);
        size = BIO_get_mem_data(keyBio, &data);
        m_keyPem = QByteArray(data, size);
        BIO_free(certBio);
        BIO_free(keyBio);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok)
        return false;
    m_certificateFile = m_dir.file(QStringLiteral("certificate.pem"));
    QFile file(m_certificateFile);
    return file.open(QIODevice::WriteOnly) && file.write(m_certificatePem) == m_certificatePem.size();
}

void LocalHttpServer::run()
{
    std::unique_ptr<QTcpServer> server;
    if (m_mode == Mode::Tls) {
        auto ssl = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(m_certificatePem, QSsl::Pem));
        config.setPrivateKey(QSslKey(m_keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(config);
        server = std::move(ssl);
    } else {
        server = std::make_unique<QTcpServer>();
    }
    QTcpServer* s = server.get();
    Shared* shared = m_shared;

    // Records the request and picks the reply under one lock, then sends without it. The exact
    // target is tried before the bare path, so "/x?page=2" can be scripted apart from "/x".
    const auto answer = [shared](QTcpSocket* socket, const Request& request) {
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->requests.append(request);
            const QByteArray path = pathOf(request.target);
            if (shared->replies.contains(request.target))
                reply = shared->replies.value(request.target);
            else if (shared->replies.contains(path))
                reply = shared->replies.value(path);
            else
                reply = Reply{404, {}, "not found", 0};
        }
        // Captures the reply by value, because a delayed send runs after answer has returned.
        const auto send = [socket, reply, head = request.method == "HEAD"] {
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
            bool hasLength = false;
            for (const QByteArray& line : reply.headers) {
                out += line + "\r\n";
                hasLength = hasLength || line.toLower().startsWith("content-length:");
            }
            // HTTP gives 204 and 304 no body, so neither body nor computed length is sent for
            // them. A HEAD request still gets the length its body would have had.
            const bool noBody = reply.status == 204 || reply.status == 304;
            if (!hasLength && !noBody)
                out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n";
            if (!head && !noBody)
                out += reply.body;
            socket->write(out);
            socket->disconnectFromHost();
        };
        // The socket is the timer's context object: when the client leaves during the delay and
        // the socket is deleted, the pending send is dropped with it.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, socket, send);
        else
            send();
    };

    const auto serve = [answer](QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        auto continued = std::make_shared<bool>(false);
        const auto onData = [socket, buffer, done, continued, answer] {
            buffer->append(socket->readAll());
            if (*done)
                return;
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            qint64 length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            // A client that sends this header holds its body back until it gets the interim reply.
            // The header is parsed anew whenever more bytes arrive, so the flag keeps that reply
            // from going out twice.
            if (!*continued && request.value("Expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
                *continued = true;
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            // The body starts 4 bytes after the header's end. With the end at 60 and a length of
            // 10, parsing waits until 74 bytes are there.
            if (buffer->size() - (end + 4) < length)
                return;
            request.body = buffer->mid(end + 4, length);
            *done = true;
            answer(socket, request);
        };
        QObject::connect(socket, &QIODevice::readyRead, socket, onData);
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected, and no signal would come for
        // those.
        onData();
    };

    // The signal comes once a connection is queued, which for the TLS server is after its
    // handshake. The loop empties the queue in case several are waiting.
    QObject::connect(s, &QTcpServer::pendingConnectionAvailable, s, [s, serve] {
        while (QTcpSocket* socket = s->nextPendingConnection())
            serve(socket);
    });

    const bool listening = s->listen(QHostAddress::LocalHost, 0);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (listening)
            m_port = s->serverPort();
        else
            m_error = s->errorString();
        shared->ready = true;
    }
    shared->readyChanged.notify_all();
    if (!listening)
        return;
    QEventLoop loop;
    loop.exec();  // until the owner quits the thread
    server.reset();
}

}  // namespace testsupport
