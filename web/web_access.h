#pragma once
// The web page access object: one call fetches one address over HTTP or HTTPS and returns the
// response body. It completes the address, adds a few request headers the caller did not give,
// takes the proxy from a setting or the environment, asks once more after an empty answer, and on
// the GUI thread runs the transfer on a worker thread while the GUI thread keeps handling events.
#include "web/http_access.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <optional>

namespace rg_Velmora_MingLingJi {

class rg_VelmoraWangYeFangWenLei : public HttpAccess {
public:
    static const QString& defaultUserAgent();

    rg_VelmoraWangYeFangWenLei() = default;

    // An absent body makes a GET, a given one (also an empty one) a POST of the body in the system
    // code page. See rg_PerformRequest for the other arguments.
    QByteArray rg_VisitPage(const QString& address, const std::optional<QString>& body = std::nullopt,
                            const QString& cookie = QString(), const QString& proxy = QString(),
                            const QString& referer = QString(), const QString& contentType = QString(),
                            const QString& userAgent = QString(), const QString& extraHeaders = QString(),
                            QByteArray* bodyOut = nullptr);
    // The text in the system code page, without a terminating zero; absent stays absent.
    static std::optional<QByteArray> rg_TextToPostData(const std::optional<QString>& body);
    // proxy: "IE" for the environment's proxy, else "address,user,password" (empty pieces dropped),
    // empty for a direct connection. referer and userAgent: "-1" sends none, empty the default.
    // extraHeaders: lines separated by "\r\n". The body is empty after a failure, a status other
    // than 2xx, a body over the size cap, a stop request, or a call made while this object already
    // has a request in flight. A cookie, content type, user agent or referer holding a CR or LF
    // sends nothing (refusalText says which).
    QByteArray rg_PerformRequest(const QString& address, const std::optional<QByteArray>& body,
                                 const QString& cookie = QString(), const QString& proxy = QString(),
                                 const QString& referer = QString(), const QString& contentType = QString(),
                                 const QString& userAgent = QString(), const QString& extraHeaders = QString(),
                                 QByteArray* bodyOut = nullptr);
    static qint32 rg_RequestThreadEntry(rg_VelmoraWangYeFangWenLei* object);
    // Performs the request of the worker members and stores the response, then sets rg_RequestDone.
    void rg_RunStoredRequest();

    // True from the start of a request to its return; the window's close waits for it to end
    // after setting the stop flag.
    bool isRequestInFlight() const { return m_inFlight.load(std::memory_order_acquire); }
    // Why the last request was not sent at all (a header value holding a line break, which would
    // have reached the server as header lines of its own); empty when it was sent.
    const QString& refusalText() const { return m_refusal; }

    // Test seams: make starting the worker thread fail; count the worker threads started.
    static void setWorkerStartFailsForTesting(bool fail);
    static qint32 workersStartedForTesting();

    QString rg_ResponseCookies;
    QString rg_RequestUrl;
    QString rg_RequestBodyText;
    qint32 rg_WantFileName = 0;
    QString rg_FileName;

private:
    // One transfer of a request, on a worker thread when called on the GUI thread.
    HttpResponse runTransfer(const QString& url, const std::optional<QByteArray>& body, const QStringList& headerLines,
                             const QString& cookie, bool systemProxy, const QStringList& proxy);
    void deriveFileName(const HttpResponse& response);

    std::atomic<qint32> rg_RequestDone{0};
    std::mutex rg_RequestLock;
    QString rg_WorkerUrl;
    std::optional<QByteArray> rg_WorkerBody;
    QStringList rg_WorkerHeaderLines;
    QString rg_WorkerCookie;
    QString rg_WorkerProxy;
    QString rg_WorkerProxyUser;
    QString rg_WorkerProxyPassword;
    qint32 rg_WorkerTimeout = 0;
    HttpResponse rg_WorkerResponse;
    qint32 rg_WorkerHeadOnly = 0;
    bool m_workerSystemProxy = false;
    std::atomic<bool> m_inFlight{false};
    QString m_refusal;
};

}  // namespace rg_Velmora_MingLingJi
