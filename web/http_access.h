#pragma once
// The HTTP client under the web access object: one libcurl easy handle per object, reused by every
// transfer, with the program's fixed safety rules (http and https only, bounded redirects, TLS
// verified against the system's CA store, a size cap on the decoded body, a stop flag that aborts a
// running transfer).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

typedef void CURL;
struct curl_slist;

namespace rg_Velmora_MingLingJi {

// Opens libcurl and runs its process-wide set-up on the first call, from any thread (the first
// transfer calls it); later calls only answer. False when libcurl could not be opened or initialised.
bool initWebAccess();

struct HttpRequest {
    QByteArray method = "GET";         // "GET", "POST" or "HEAD"
    QString url;                       // complete address, handed to libcurl as UTF-8
    std::optional<QByteArray> body;    // sent for POST; absent sends none
    QStringList headerLines;           // "Name: value"
    QString cookie;                    // Cookie header value; none when empty
    bool systemProxy = false;          // leave the proxy to libcurl's reading of the environment
    QString proxy;                     // with systemProxy off: empty = direct, even when the environment names one
    QString proxyUser, proxyPassword;  //
    qint32 timeoutMs = 60000;          //
    bool followRedirects = true;       //
};

struct HttpResponse {
    QByteArray body;          // empty unless the transfer succeeded with a final 2xx status within the cap
    QStringList headerLines;  // every received header line of every response of the transfer
    QStringList cookies;      // the Set-Cookie values in arrival order
    qint32 status = 0;        // the final response's status; 0 when none arrived
    qint32 redirectCount = 0;
    QString redirectUrl;
    QString contentType, contentMd5, contentEncoding;
    qint64 contentLength = -1;
    double totalTime = 0;   // seconds
    bool stopped = false;   // aborted by the stop flag
    bool oversize = false;  // the body outgrew the cap
    // A header line or the cookie held a CR or LF, which would have started header lines of the
    // value's own making: nothing was sent.
    bool refusedHeader = false;
};

class HttpAccess {
public:
    static constexpr qint64 maxBodySize = 4 * 1024 * 1024;

    HttpAccess();
    virtual ~HttpAccess();
    HttpAccess(const HttpAccess&) = delete;
    HttpAccess& operator=(const HttpAccess&) = delete;

    // One transfer with this object's handle. Never run two transfers of one object at once. A
    // request whose header lines or cookie hold a line break is refused without a transfer.
    HttpResponse transfer(const HttpRequest& request);

    // The largest decoded body a transfer accepts; callers may lower it below maxBodySize.
    void setBodySizeCap(qint64 bytes);
    qint64 bodySizeCap() const { return m_cap.load(std::memory_order_relaxed); }

    // While set, a running transfer aborts within about a second and no new one starts. Safe from
    // any thread; the close of the window that owns the object sets it.
    void setStopRequested(bool stop) { m_stop.store(stop, std::memory_order_release); }
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }

    // Tests trust their own certificate through this: the PEM file's certificates are added to the
    // system's CA store for every later transfer of the process. Verification stays on; an empty
    // path removes the addition.
    static void addTrustedCaFileForTesting(const QString& pemPath);

protected:
    // Aborts the running transfer (and one about to start) like the stop flag, but only until
    // it is cleared again.
    void setAbortTransfer(bool abort) { m_abort.store(abort, std::memory_order_release); }

private:
    CURL* m_curl = nullptr;
    curl_slist* m_headerList = nullptr;
    std::atomic<qint64> m_cap{maxBodySize};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_abort{false};
};

}  // namespace rg_Velmora_MingLingJi
