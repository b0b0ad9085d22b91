#include "web/web_access.h"

#include "platform/codepage.h"
#include "util/text_helpers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <system_error>
#include <thread>
#include <utility>

namespace rg_Velmora_MingLingJi {

namespace {

std::atomic<bool> g_workerStartFails{false};
std::atomic<qint32> g_workersStarted{0};

const QString kProxyFromSystem = QStringLiteral("IE");
const QString kNone = QStringLiteral("-1");

// Position of needle in text with A-Z matching a-z and nothing else folded; -1 when absent.
qsizetype indexOfAscii(QStringView text, QLatin1StringView needle)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const qsizetype n = needle.size();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && lower(text[i + k].unicode()) == lower(char16_t(uchar(needle[k].toLatin1()))))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

bool containsAscii(QStringView text, QLatin1StringView needle) { return indexOfAscii(text, needle) >= 0; }

// Control characters, the blank and the ideographic space at both ends.
QString trimPiece(QStringView piece)
{
    const auto blank = [](QChar c) { return c.unicode() < 33 || c.unicode() == 0x3000; };
    qsizetype b = 0;
    qsizetype e = piece.size();
    while (b < e && blank(piece[b]))
        ++b;
    while (e > b && blank(piece[e - 1]))
        --e;
    return piece.mid(b, e - b).toString();
}

QStringList splitTrimmed(const QString& text, const QString& separator)
{
    QStringList out;
    for (const QStringView piece : QStringView(text).split(separator)) {
        QString trimmed = trimPiece(piece);
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

bool holdsLineBreak(QStringView text) { return text.contains(u'\r') || text.contains(u'\n'); }

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The server chooses the name: only its last component may serve as a file name ("../../x", "/etc/x"
// and a decoded "%2F" name a place, not a file), and "." and ".." name none. Empty when nothing is
// left.
QString plainFileName(const QString& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString last = name.mid(cut + 1);
    if (last == QLatin1String(".") || last == QLatin1String("..") || last.contains(QChar(0)))
        last.clear();
    return last;
}

}  // namespace

const QString& rg_VelmoraWangYeFangWenLei::defaultUserAgent()
{
    static const QString text = QStringLiteral(
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/106.0.0.0 "
        "Safari/537.36 Edg/106.0.1370.52");
    return text;
}

void rg_VelmoraWangYeFangWenLei::setWorkerStartFailsForTesting(bool fail) { g_workerStartFails.store(fail); }

qint32 rg_VelmoraWangYeFangWenLei::workersStartedForTesting() { return g_workersStarted.load(); }

QByteArray rg_VelmoraWangYeFangWenLei::rg_VisitPage(const QString& address, const std::optional<QString>& body,
                                                    const QString& cookie, const QString& proxy, const QString& referer,
                                                    const QString& contentType, const QString& userAgent,
                                                    const QString& extraHeaders, QByteArray* bodyOut)
{
    return rg_PerformRequest(address, rg_TextToPostData(body), cookie, proxy, referer, contentType, userAgent,
                             extraHeaders, bodyOut);
}

std::optional<QByteArray> rg_VelmoraWangYeFangWenLei::rg_TextToPostData(const std::optional<QString>& body)
{
    if (!body)
        return std::nullopt;
    return plat::toSystemBytes(*body);
}

QByteArray rg_VelmoraWangYeFangWenLei::rg_PerformRequest(const QString& address, const std::optional<QByteArray>& body,
                                                         const QString& cookie, const QString& proxy,
                                                         const QString& referer, const QString& contentType,
                                                         const QString& userAgent, const QString& extraHeaders,
                                                         QByteArray* bodyOut)
{
    // A request started by an event that runs while this object waits for its own transfer would
    // overwrite what the running worker reads.
    bool idle = false;
    if (!m_inFlight.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) {
        if (bodyOut)
            bodyOut->clear();
        return QByteArray();
    }
    struct InFlight {
        std::atomic<bool>& flag;
        ~InFlight() { flag.store(false, std::memory_order_release); }
    } inFlight{m_inFlight};

    // 1. The address.
    QString a = address;
    if (a.startsWith(QLatin1String("//")))
        a.prepend(QLatin1String("https:"));
    if (!a.contains(QLatin1String("://")))
        a.prepend(QLatin1String("http://"));
    const qsizetype hash = a.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        a.truncate(hash + 1);
    rg_RequestUrl = a;
    if (body && !body->isEmpty())
        rg_RequestBodyText = plat::fromSystemBytes(*body);
    else
        rg_RequestBodyText.clear();

    // A line break in one of these values would split it into header lines of its own making once
    // the lines are joined and split again below: such a request is not sent.
    m_refusal.clear();
    const QString effectiveReferer = referer.isEmpty() ? a : referer;
    const std::pair<QLatin1StringView, const QString*> values[] = {
        {QLatin1StringView("Cookie"), &cookie},
        {QLatin1StringView("Content-Type"), &contentType},
        {QLatin1StringView("User-Agent"), &userAgent},
        {QLatin1StringView("Referer"), &effectiveReferer},
    };
    for (const auto& [name, value] : values) {
        if (holdsLineBreak(*value)) {
            m_refusal = QStringLiteral("请求头“%1”的值含有换行符，请求未发送。").arg(name);
            rg_ResponseCookies.clear();
            if (bodyOut)
                bodyOut->clear();
            return QByteArray();
        }
    }

    // 2. and 3. Header lines: the caller's, then those it did not give.
    QString h = extraHeaders;
    if (!contentType.isEmpty() && !containsAscii(h, QLatin1StringView("Content-Type: ")))
        h += QLatin1String("\r\nContent-Type: ") + contentType;
    if (!containsAscii(h, QLatin1StringView("User-Agent: ")) && userAgent != kNone)
        h += QLatin1String("\r\nUser-Agent: ") + (userAgent.isEmpty() ? defaultUserAgent() : userAgent);
    if (referer != kNone && !containsAscii(h, QLatin1StringView("Referer: ")))
        h += QLatin1String("\r\nReferer: ") + effectiveReferer;
    const QStringList headerLines = splitTrimmed(h, QStringLiteral("\r\n"));

    // 4. The proxy: address, user, password.
    const bool systemProxy = proxy == kProxyFromSystem;
    QStringList p = systemProxy ? QStringList() : splitTrimmed(proxy, QStringLiteral(","));
    p << QString() << QString() << QString();
    if (!p[0].isEmpty() && !p[0].contains(QLatin1String("://")))
        p[0].prepend(QLatin1String("http://"));

    // 5. and 6. An empty answer is asked for once more, unless the request was stopped.
    HttpResponse response;
    for (int attempt = 0; attempt < 2; ++attempt) {
        response = runTransfer(a, body, headerLines, cookie, systemProxy, p);
        if (!response.body.isEmpty() || response.stopped || response.refusedHeader || stopRequested())
            break;
    }
    if (response.refusedHeader)
        m_refusal = QStringLiteral("请求头含有换行符，请求未发送。");

    // 8. Results.
    QString separator = QStringLiteral("; ");
    rg_ResponseCookies = rg_JoinTexts(response.cookies, separator);
    if (bodyOut)
        *bodyOut = response.body;
    if (rg_WantFileName != 0)
        deriveFileName(response);
    return response.body;
}

HttpResponse rg_VelmoraWangYeFangWenLei::runTransfer(const QString& url, const std::optional<QByteArray>& body,
                                                     const QStringList& headerLines, const QString& cookie,
                                                     bool systemProxy, const QStringList& proxy)
{
    if (!onGuiThread()) {
        HttpRequest request;
        request.method = body ? "POST" : "GET";
        request.url = url;
        request.body = body;
        request.headerLines = headerLines;
        request.cookie = cookie;
        request.systemProxy = systemProxy;
        request.proxy = proxy[0];
        request.proxyUser = proxy[1];
        request.proxyPassword = proxy[2];
        request.timeoutMs = 60000;
        return transfer(request);
    }

    std::lock_guard<std::mutex> lock(rg_RequestLock);
    rg_WorkerUrl = url;
    rg_WorkerHeadOnly = 0;
    rg_WorkerBody = body;
    rg_WorkerHeaderLines = headerLines;
    rg_WorkerCookie = cookie;
    m_workerSystemProxy = systemProxy;
    rg_WorkerProxy = proxy[0];
    rg_WorkerProxyUser = proxy[1];
    rg_WorkerProxyPassword = proxy[2];
    rg_WorkerTimeout = 60000;
    rg_WorkerResponse = HttpResponse();
    rg_RequestDone.store(0, std::memory_order_release);
    setAbortTransfer(false);

    // The GUI thread keeps handling events in a local loop, without polling; the worker ends the
    // loop with a queued call once the response is stored. The worker touches no widget.
    QEventLoop wait;
    std::thread worker;
    if (!g_workerStartFails.load()) {
        try {
            worker = std::thread([this, &wait] {
                rg_RequestThreadEntry(this);
                QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
            });
            g_workersStarted.fetch_add(1);
        } catch (const std::system_error&) {
        }
    }
    if (worker.joinable()) {
        wait.exec();
        // The worker quits the loop only after it is done; an earlier return means the application
        // is quitting and no loop of this thread runs any more. The transfer is then cut short
        // and the quit request stays with the main loop.
        if (rg_RequestDone.load(std::memory_order_acquire) == 0)
            setAbortTransfer(true);
        worker.join();
    } else {
        // Without a worker the wait would never end: the transfer runs here.
        rg_RunStoredRequest();
    }
    return rg_WorkerResponse;
}

qint32 rg_VelmoraWangYeFangWenLei::rg_RequestThreadEntry(rg_VelmoraWangYeFangWenLei* object)
{
    object->rg_RunStoredRequest();
    return 0;
}

void rg_VelmoraWangYeFangWenLei::rg_RunStoredRequest()
{
    HttpRequest request;
    request.method = rg_WorkerHeadOnly ? "HEAD" : rg_WorkerBody ? "POST" : "GET";
    request.url = rg_WorkerUrl;
    request.body = rg_WorkerBody;
    request.headerLines = rg_WorkerHeaderLines;
    request.cookie = rg_WorkerCookie;
    request.systemProxy = m_workerSystemProxy;
    request.proxy = rg_WorkerProxy;
    request.proxyUser = rg_WorkerProxyUser;
    request.proxyPassword = rg_WorkerProxyPassword;
    request.timeoutMs = rg_WorkerTimeout;
    request.followRedirects = rg_WorkerHeadOnly == 0;
    rg_WorkerResponse = transfer(request);
    rg_RequestDone.store(1, std::memory_order_release);
}

void rg_VelmoraWangYeFangWenLei::deriveFileName(const HttpResponse& response)
{
    rg_FileName.clear();
    for (const QString& line : response.headerLines) {
        if (!containsAscii(line, QLatin1StringView("Content-Disposition:")))
            continue;
        qint32 position = 0;
        rg_FileName = rg_TextBetween(line, QStringLiteral("filename=\""), QStringLiteral("\""), position);
        if (rg_FileName.isEmpty()) {
            position = 0;
            rg_FileName = rg_TextBetween(line, QStringLiteral("filename='"), QStringLiteral("'"), position);
        }
        rg_FileName = plainFileName(rg_FileName);
        break;
    }
    if (!rg_FileName.isEmpty())
        return;
    for (const QString& line : response.headerLines) {
        const QLatin1StringView marker("Location:");
        const qsizetype at = indexOfAscii(line, marker);
        if (at < 0)
            continue;
        QString target = plainFileName(trimPiece(QStringView(line).mid(at + marker.size())));
        rg_UrlDecode(target);
        rg_FileName = plainFileName(target);
        break;
    }
}

}  // namespace rg_Velmora_MingLingJi
