#include "web/http_access.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <mutex>

namespace rg_Velmora_MingLingJi {

namespace {

std::mutex g_caMutex;
QByteArray g_extraCaFile;  // guarded by g_caMutex

QByteArray extraCaFile()
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    return g_extraCaFile;
}

struct TransferState {
    HttpResponse* response = nullptr;
    qint64 cap = 0;
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* abort = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    // Counted after decoding: a small compressed answer may unpack into a large one.
    if (qint64(bytes) > state->cap - state->response->body.size()) {
        state->response->oversize = true;
        return 0;  // aborts the transfer
    }
    state->response->body.append(data, qsizetype(bytes));
    return bytes;
}

bool nameIs(QStringView name, QLatin1StringView wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; }

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* response = static_cast<TransferState*>(user)->response;
    const size_t bytes = size * count;
    QString line = QString::fromUtf8(data, qsizetype(bytes));
    while (!line.isEmpty() && (line.back() == QLatin1Char('\n') || line.back() == QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty())
        return bytes;
    response->headerLines.append(line);
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        // Header names are case-insensitive in HTTP, and HTTP/2 sends them in lower case.
        const QStringView name = QStringView(line).left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (nameIs(name, QLatin1StringView("Set-Cookie")))
            response->cookies.append(value);
        else if (nameIs(name, QLatin1StringView("Content-Type")))
            response->contentType = value;
        else if (nameIs(name, QLatin1StringView("Content-MD5")))
            response->contentMd5 = value;
        else if (nameIs(name, QLatin1StringView("Content-Encoding")))
            response->contentEncoding = value;
        else if (nameIs(name, QLatin1StringView("Content-Length"))) {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            response->contentLength = ok ? length : -1;
        }
    }
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* state = static_cast<TransferState*>(user);
    if (state->stop->load(std::memory_order_acquire) || state->abort->load(std::memory_order_acquire)) {
        state->response->stopped = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

// Adds the certificates of a PEM file to the store that libcurl already filled from the system.
CURLcode addExtraCa(CURL*, void* sslContext, void* user)
{
    const auto* path = static_cast<const QByteArray*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    BIO* bio = BIO_new_file(path->constData(), "r");
    if (!bio || !store) {
        BIO_free(bio);
        return CURLE_SSL_CACERT_BADFILE;
    }
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1)
            ++added;
        X509_free(cert);
    }
    ERR_clear_error();  // the end of the file reads as an error
    BIO_free(bio);
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

bool holdsLineBreak(const QString& text) { return text.contains(u'\r') || text.contains(u'\n'); }

bool isHttps(const QString& url) { return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive); }

}  // namespace

bool initWebAccess()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

HttpAccess::HttpAccess() = default;

HttpAccess::~HttpAccess()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    curl_slist_free_all(m_headerList);
}

void HttpAccess::setBodySizeCap(qint64 bytes) { m_cap.store(qBound<qint64>(0, bytes, maxBodySize)); }

void HttpAccess::addTrustedCaFileForTesting(const QString& pemPath)
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    g_extraCaFile = pemPath.toLocal8Bit();
}

HttpResponse HttpAccess::transfer(const HttpRequest& request)
{
    HttpResponse response;
    if (stopRequested() || m_abort.load(std::memory_order_acquire)) {
        response.stopped = true;
        return response;
    }
    // libcurl sends header texts as they are: a line break inside one would reach the server as
    // header lines the caller never meant.
    if (holdsLineBreak(request.cookie) || std::any_of(request.headerLines.begin(), request.headerLines.end(),
                                                      [](const QString& line) { return holdsLineBreak(line); })) {
        response.refusedHeader = true;
        return response;
    }
    if (!m_curl)
        m_curl = curl_easy_init();
    if (!m_curl)
        return response;
    CURL* c = m_curl;
    // A reset keeps the open connections and caches but forgets every option of the last request.
    curl_easy_reset(c);

    TransferState state;
    state.response = &response;
    state.cap = bodySizeCap();
    state.stop = &m_stop;
    state.abort = &m_abort;

    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never from https down to plain http, never to any other scheme.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, isHttps(request.url) ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);

    const QByteArray extraCa = extraCaFile();
    if (!extraCa.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);  // keep the addition out of the shared store
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, addExtraCa);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &extraCa);
    }

    if (request.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST" || request.body) {
        const QByteArray body = request.body.value_or(QByteArray());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    for (const QString& line : request.headerLines)
        m_headerList = curl_slist_append(m_headerList, line.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, m_headerList);

    const QByteArray cookie = request.cookie.toUtf8();
    if (!cookie.isEmpty())
        curl_easy_setopt(c, CURLOPT_COOKIE, cookie.constData());
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");

    const bool follow = request.followRedirects && request.method != "HEAD";
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);

    // Without a proxy option libcurl reads http_proxy, https_proxy, all_proxy and no_proxy itself;
    // an empty one means a direct connection whatever the environment says.
    const QByteArray proxy = request.proxy.toUtf8();
    const QByteArray proxyUser = request.proxyUser.toUtf8();
    const QByteArray proxyPassword = request.proxyPassword.toUtf8();
    if (!request.systemProxy) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }

    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(state.cap));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);

    const CURLcode rc = curl_easy_perform(c);

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = qint32(status);
    long redirects = 0;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    response.redirectCount = qint32(redirects);
    char* redirectUrl = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &redirectUrl) == CURLE_OK && redirectUrl)
        response.redirectUrl = QString::fromUtf8(redirectUrl);
    double total = 0;
    curl_easy_getinfo(c, CURLINFO_TOTAL_TIME, &total);
    response.totalTime = total;
    // Handed back to the caller only from a complete, successful answer: an error page, a refused
    // redirect or a cut-off body is no body.
    if (rc != CURLE_OK || status < 200 || status > 299 || response.oversize)
        response.body.clear();
    if (rc == CURLE_FILESIZE_EXCEEDED)
        response.oversize = true;
    // The handle must not keep pointers into this call's locals.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    return response;
}

}  // namespace rg_Velmora_MingLingJi
