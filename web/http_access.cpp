#include "web/http_access.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <dlfcn.h>
#include <mutex>

namespace rg_Velmora_MingLingJi {

namespace {

// libcurl is opened on the first transfer, not linked: it and the two dozen libraries it brings
// would otherwise be loaded and relocated at every start of the program, which rarely goes online.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_reset) easyReset = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    bool ready = false;
};

template <typename Function> bool bindSymbol(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Opened and initialised once; the library stays loaded for the rest of the process.
const CurlLibrary& curlLibrary()
{
    static const CurlLibrary library = [] {
        CurlLibrary l;
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return l;
        const bool bound = bindSymbol(handle, "curl_global_init", l.globalInit) &&
                           bindSymbol(handle, "curl_easy_init", l.easyInit) &&
                           bindSymbol(handle, "curl_easy_cleanup", l.easyCleanup) &&
                           bindSymbol(handle, "curl_easy_reset", l.easyReset) &&
                           bindSymbol(handle, "curl_easy_setopt", l.easySetopt) &&
                           bindSymbol(handle, "curl_easy_perform", l.easyPerform) &&
                           bindSymbol(handle, "curl_easy_getinfo", l.easyGetinfo) &&
                           bindSymbol(handle, "curl_slist_append", l.slistAppend) &&
                           bindSymbol(handle, "curl_slist_free_all", l.slistFreeAll);
        // The global set-up is safe on any thread from libcurl 7.84 on.
        l.ready = bound && l.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return l;
    }();
    return library;
}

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

bool initWebAccess() { return curlLibrary().ready; }

HttpAccess::HttpAccess() = default;

HttpAccess::~HttpAccess()
{
    // A handle or a header list exists only when the library was opened.
    if (m_curl)
        curlLibrary().easyCleanup(m_curl);
    if (m_headerList)
        curlLibrary().slistFreeAll(m_headerList);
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
    if (!initWebAccess())
        return response;
    const CurlLibrary& curl = curlLibrary();
    if (!m_curl)
        m_curl = curl.easyInit();
    if (!m_curl)
        return response;
    CURL* c = m_curl;
    // A reset keeps the open connections and caches but forgets every option of the last request.
    curl.easyReset(c);

    TransferState state;
    state.response = &response;
    state.cap = bodySizeCap();
    state.stop = &m_stop;
    state.abort = &m_abort;

    const QByteArray url = request.url.toUtf8();
    curl.easySetopt(c, CURLOPT_URL, url.constData());
    curl.easySetopt(c, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never from https down to plain http, never to any other scheme.
    curl.easySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, isHttps(request.url) ? "https" : "http,https");
    curl.easySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);

    const QByteArray extraCa = extraCaFile();
    if (!extraCa.isEmpty()) {
        curl.easySetopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);  // keep the addition out of the shared store
        curl.easySetopt(c, CURLOPT_SSL_CTX_FUNCTION, addExtraCa);
        curl.easySetopt(c, CURLOPT_SSL_CTX_DATA, &extraCa);
    }

    if (request.method == "HEAD") {
        curl.easySetopt(c, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST" || request.body) {
        const QByteArray body = request.body.value_or(QByteArray());
        curl.easySetopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl.easySetopt(c, CURLOPT_COPYPOSTFIELDS, body.constData());
    } else {
        curl.easySetopt(c, CURLOPT_HTTPGET, 1L);
    }

    curl.slistFreeAll(m_headerList);
    m_headerList = nullptr;
    for (const QString& line : request.headerLines)
        m_headerList = curl.slistAppend(m_headerList, line.toUtf8().constData());
    curl.easySetopt(c, CURLOPT_HTTPHEADER, m_headerList);

    const QByteArray cookie = request.cookie.toUtf8();
    if (!cookie.isEmpty())
        curl.easySetopt(c, CURLOPT_COOKIE, cookie.constData());
    curl.easySetopt(c, CURLOPT_ACCEPT_ENCODING, "");

    const bool follow = request.followRedirects && request.method != "HEAD";
    curl.easySetopt(c, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl.easySetopt(c, CURLOPT_MAXREDIRS, 5L);

    // Without a proxy option libcurl reads http_proxy, https_proxy, all_proxy and no_proxy itself;
    // an empty one means a direct connection whatever the environment says.
    const QByteArray proxy = request.proxy.toUtf8();
    const QByteArray proxyUser = request.proxyUser.toUtf8();
    const QByteArray proxyPassword = request.proxyPassword.toUtf8();
    if (!request.systemProxy) {
        curl.easySetopt(c, CURLOPT_PROXY, proxy.constData());
        if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
            curl.easySetopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl.easySetopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }

    curl.easySetopt(c, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    curl.easySetopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(state.cap));
    curl.easySetopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl.easySetopt(c, CURLOPT_WRITEDATA, &state);
    curl.easySetopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl.easySetopt(c, CURLOPT_HEADERDATA, &state);
    curl.easySetopt(c, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl.easySetopt(c, CURLOPT_XFERINFODATA, &state);

    const CURLcode rc = curl.easyPerform(c);

    long status = 0;
    curl.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = qint32(status);
    long redirects = 0;
    curl.easyGetinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    response.redirectCount = qint32(redirects);
    char* redirectUrl = nullptr;
    if (curl.easyGetinfo(c, CURLINFO_REDIRECT_URL, &redirectUrl) == CURLE_OK && redirectUrl)
        response.redirectUrl = QString::fromUtf8(redirectUrl);
    double total = 0;
    curl.easyGetinfo(c, CURLINFO_TOTAL_TIME, &total);
    response.totalTime = total;
    // Handed back to the caller only from a complete, successful answer: an error page, a refused
    // redirect or a cut-off body is no body.
    if (rc != CURLE_OK || status < 200 || status > 299 || response.oversize)
        response.body.clear();
    if (rc == CURLE_FILESIZE_EXCEEDED)
        response.oversize = true;
    // The handle must not keep pointers into this call's locals.
    curl.easySetopt(c, CURLOPT_HTTPHEADER, nullptr);
    return response;
}

}  // namespace rg_Velmora_MingLingJi
