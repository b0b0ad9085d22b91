// The web access object against the local server: address completion, header rules, GET and
// POST, the second attempt, status, redirect, protocol and size rules, proxies, TLS verification,
// and the GUI-thread wait with its worker, its guard against a second request and its stop flag.
#include "support/local_http_server.h"
#include "support/test_support.h"

#include "platform/codepage.h"
#include "web/web_access.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <thread>

using rg_Velmora_MingLingJi::rg_VelmoraWangYeFangWenLei;
using testsupport::LocalHttpServer;
using Reply = LocalHttpServer::Reply;
// Qt Test keeps row values in QVariant, so the server's reply type has to be declared as a
// metatype before resultRules can use it as a column.
Q_DECLARE_METATYPE(Reply)

namespace {

// Both spellings are listed because environment names are case-sensitive and either form may be
// set on the machine that runs the tests.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// A proxy set in the developer's shell would otherwise carry requests past the local server and
// change what it records.
void clearProxyEnvironment()
{
    for (const char* name : kProxyVariables)
        ::unsetenv(name);
}

// The server's port is known only at run time, so data rows write PORT and the test fills it in.
// `text` is taken by value, so the row's own string stays as it is; a text without PORT comes back
// unchanged.
QString withPort(QString text, const LocalHttpServer& server)
{
    return text.replace(QLatin1String("PORT"), QString::number(server.port()));
}

// Restores the trust seam when a test ends, passed or not.
struct TrustedCa {
    // The setting is static and holds for every web access object. Use one instance at a time: the
    // end of an inner one would also take away the trust an outer one had set up.
    explicit TrustedCa(const QString& file) { rg_VelmoraWangYeFangWenLei::addTrustedCaFileForTesting(file); }
    ~TrustedCa() { rg_VelmoraWangYeFangWenLei::addTrustedCaFileForTesting(QString()); }
};

}  // namespace

// All tests share one plain server. Replies stay registered from test to test, and so do recorded
// requests, which is why tests that count them call clearRequests() first.
class TestWebAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Set up once, before the first web access object is used; if it fails, Qt Test skips the
        // tests instead of running them.
        QVERIFY(rg_Velmora_MingLingJi::initWebAccess());
        clearProxyEnvironment();
        // Code page 936 fixes how request bodies are encoded, whatever the machine's locale; the
        // Chinese row of getAndPost depends on it.
        plat::setSystemCodePageForTesting(936);
    }
    // Runs after each data row, also a failed one, so the http_proxy that a proxy row sets does
    // not reach the next row.
    void cleanup() { clearProxyEnvironment(); }

    void addressAndDefaultHeaders_data();
    void addressAndDefaultHeaders();
    void callerHeadersWin_data();
    void callerHeadersWin();
    void getAndPost_data();
    void getAndPost();
    void resultRules_data();
    void resultRules();
    void localFilesAreNotAddresses();
    void cookies();
    void lineBreaksInHeaderValuesSendNothing_data();
    void lineBreaksInHeaderValuesSendNothing();
    void fileName_data();
    void fileName();
    void proxy_data();
    void proxy();
    void tls_data();
    void tls();
    void httpsNeverRedirectsToHttp();
    void guiThreadWaitRunsEventsAndRefusesASecondRequest();
    void otherThreadTransfersItself();
    void workerThatCannotStart();
    void stopAbortsASlowTransfer();
    // Last: the quit request stays set for every later event loop of this thread.
    void applicationQuitEndsTheWait();

private:
    // Lives as long as the test object, so its port is the same in every test. The TLS tests start
    // servers of their own.
    LocalHttpServer m_server;
};

void TestWebAccess::addressAndDefaultHeaders_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("userAgent");
    QTest::addColumn<QString>("referer");
    QTest::addColumn<QString>("requestUrl");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("sentUserAgent");  // null: no line
    QTest::addColumn<QByteArray>("sentReferer");

    // Asked from the class rather than written out, so the expectation follows when the default
    // text changes.
    const QByteArray ua = rg_VelmoraWangYeFangWenLei::defaultUserAgent().toUtf8();
    QTest::newRow("no scheme, fragment cut after #")
        << "127.0.0.1:PORT/p?q=1#frag"
        << ""
        << ""
        << "http://127.0.0.1:PORT/p?q=1#" << QByteArray("/p?q=1") << ua << QByteArray("http://127.0.0.1:PORT/p?q=1#");
    // "-1" leaves the header out. The expected values are null arrays, which the test tells apart
    // from empty ones by isNull().
    QTest::newRow("-1 sends neither") << "http://127.0.0.1:PORT/a"
                                      << "-1"
                                      << "-1"
                                      << "http://127.0.0.1:PORT/a" << QByteArray("/a") << QByteArray() << QByteArray();
    // Given texts go out unchanged and replace both defaults. The trailing "#" is again kept in
    // the stored address only.
    QTest::newRow("given texts") << "http://127.0.0.1:PORT/a#"
                                 << "Agent/1"
                                 << "http://from.invalid/"
                                 << "http://127.0.0.1:PORT/a#" << QByteArray("/a") << QByteArray("Agent/1")
                                 << QByteArray("http://from.invalid/");
}

void TestWebAccess::addressAndDefaultHeaders()
{
    QFETCH(QString, address);
    QFETCH(QString, userAgent);
    QFETCH(QString, referer);
    QFETCH(QString, requestUrl);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, sentUserAgent);
    QFETCH(QByteArray, sentReferer);
    QVERIFY2(m_server.error().isEmpty(), qPrintable(m_server.error()));
    m_server.clearRequests();
    // A reply is made of status, extra header lines, body and a delay before it is sent.
    m_server.setReply("/p", {200, {}, "page", 0});
    m_server.setReply("/a", {200, {}, "a", 0});

    rg_VelmoraWangYeFangWenLei web;
    // After the address come body, cookies, proxy, referer, content type, user agent, extra
    // headers and the output array. Most are strings, so two swapped arguments would still
    // compile.
    QVERIFY(!web.rg_VisitPage(withPort(address, m_server), std::nullopt, {}, {}, referer, {}, userAgent).isEmpty());
    QCOMPARE(web.rg_RequestUrl, withPort(requestUrl, m_server));
    const auto requests = m_server.requests();
    // Exactly one: an answer with a body is not asked for again.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, target);
    // Presence is checked apart from the value, since a missing header and an empty one would
    // compare equal by value alone.
    QCOMPARE(requests[0].has("User-Agent"), !sentUserAgent.isNull());
    QCOMPARE(requests[0].value("User-Agent"), sentUserAgent);
    QCOMPARE(requests[0].has("Referer"), !sentReferer.isNull());
    // The expected Referer may hold PORT as well, so it goes through the same replacement as the
    // address.
    QCOMPARE(requests[0].value("Referer"), withPort(QString::fromUtf8(sentReferer), m_server).toUtf8());
}

void TestWebAccess::callerHeadersWin_data()
{
    QTest::addColumn<QString>("extraHeaders");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QList<QByteArray>>("order");  // the caller's lines, then Content-Type, User-Agent, Referer

    // The test always passes "application/json" as content type. The caller's own line suppresses
    // it, and the name is matched without regard to case.
    QTest::newRow("Content-Type in any case")
        << "content-TYPE: text/plain" << QByteArray("Content-Type") << QList<QByteArray>{"text/plain"}
        << QList<QByteArray>{"content-type", "user-agent", "referer"};
    // A caller's line counts only if a blank follows the colon. Without it the line is still sent,
    // but the default is added too, so the server sees both values, the caller's first.
    QTest::newRow("no blank after the colon does not count")
        << "Content-Type:text/plain" << QByteArray("Content-Type")
        << QList<QByteArray>{"text/plain", "application/json"}
        << QList<QByteArray>{"content-type", "content-type", "user-agent", "referer"};
    // The caller's line goes ahead of the generated ones, which keep their order, so User-Agent
    // comes before Content-Type here.
    QTest::newRow("User-Agent") << "USER-AGENT: mine" << QByteArray("User-Agent") << QList<QByteArray>{"mine"}
                                << QList<QByteArray>{"user-agent", "content-type", "referer"};
    QTest::newRow("Referer") << "referer: r1" << QByteArray("Referer") << QList<QByteArray>{"r1"}
                             << QList<QByteArray>{"referer", "content-type", "user-agent"};
    // The text is split at line ends and each piece trimmed, the wide space U+3000 included. The
    // empty piece between the two line ends produces no header.
    QTest::newRow("pieces trimmed, empty ones dropped")
        << QStringLiteral("  X-A: 1 \r\n\r\n\u3000X-B: 2\u3000\r\n") << QByteArray("X-B") << QList<QByteArray>{"2"}
        << QList<QByteArray>{"x-a", "x-b", "content-type", "user-agent", "referer"};
}

void TestWebAccess::callerHeadersWin()
{
    QFETCH(QString, extraHeaders);
    QFETCH(QByteArray, name);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QList<QByteArray>, order);
    m_server.clearRequests();
    m_server.setReply("/h", {200, {}, "ok", 0});

    rg_VelmoraWangYeFangWenLei web;
    web.rg_VisitPage(m_server.url(QStringLiteral("/h")), std::nullopt, {}, {}, {}, QStringLiteral("application/json"),
                     {}, extraHeaders);
    const auto requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    // All values of that name, in order of arrival, so a doubled header shows up as a second
    // entry.
    QCOMPARE(requests[0].values(name), sent);
    QList<QByteArray> names;
    // Other headers the client adds are skipped. Names are compared in lower case because only
    // their order matters here.
    for (const auto& header : requests[0].headers)
        if (QList<QByteArray>{"x-a", "x-b", "content-type", "user-agent", "referer"}.contains(header.first.toLower()))
            names.append(header.first.toLower());
    QCOMPARE(names, order);
}

void TestWebAccess::getAndPost_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("sentBody");

    // An absent text and an empty one mean different things: only the absent one gives a GET.
    QTest::newRow("absent body: GET") << false << QString() << QByteArray("GET") << QByteArray();
    QTest::newRow("empty body: POST") << true << QString() << QByteArray("POST") << QByteArray();
    // Each of the two characters takes two bytes in code page 936, so the body is 2 + 4 = 6 bytes.
    QTest::newRow("body in the system code page")
        << true << QStringLiteral("a=中文") << QByteArray("POST") << QByteArray("a=\xD6\xD0\xCE\xC4");
}

void TestWebAccess::getAndPost()
{
    QFETCH(bool, given);
    QFETCH(QString, body);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, sentBody);
    m_server.clearRequests();
    m_server.setReply("/form", {200, {}, "taken", 0});

    rg_VelmoraWangYeFangWenLei web;
    // The optional carries the difference between "no body" and "empty body", which a plain
    // QString could not do reliably.
    const std::optional<QString> text = given ? std::optional<QString>(body) : std::nullopt;
    QCOMPARE(web.rg_VisitPage(m_server.url(QStringLiteral("/form")), text), QByteArray("taken"));
    const auto requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, method);
    QCOMPARE(requests[0].body, sentBody);
    // The length counts encoded bytes, not characters: 6 for "a=中文", and an explicit 0 for the
    // empty POST.
    if (method == "POST")
        QCOMPARE(requests[0].value("Content-Length"), QByteArray::number(sentBody.size()));
    // The object keeps the text as given, before encoding; for a GET it is empty.
    QCOMPARE(web.rg_RequestBodyText, body);
    // The conversion passes absence through instead of turning it into an empty array, and that is
    // what later chooses the method.
    QCOMPARE(rg_VelmoraWangYeFangWenLei::rg_TextToPostData(text).has_value(), given);
}

void TestWebAccess::resultRules_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("requests");

    const qint64 big = rg_VelmoraWangYeFangWenLei::maxBodySize;
    QTest::newRow("body: asked once") << Reply{200, {}, "hello", 0} << big << QByteArray("hello") << 1;
    // An empty result counts as a failed attempt and is tried once more, even when the status was
    // 200. This explains the 2 in most rows below.
    QTest::newRow("empty body: asked twice") << Reply{200, {}, "", 0} << big << QByteArray() << 2;
    QTest::newRow("204") << Reply{204, {}, "", 0} << big << QByteArray() << 2;
    // The body of an error page is never handed to the caller; the result is empty and the request
    // is repeated.
    QTest::newRow("error page") << Reply{404, {}, "<h1>no</h1>", 0} << big << QByteArray() << 2;
    QTest::newRow("server error") << Reply{500, {}, "boom", 0} << big << QByteArray() << 2;
    // The 2 here is one attempt with two requests, /r and then /final, not a repeated one.
    QTest::newRow("redirect followed") << Reply{302, {"Location: /final"}, "moved", 0} << big << QByteArray("done")
                                       << 2;
    // Each attempt makes the first request and follows 5 redirects, 6 in all. The empty result
    // brings the second attempt, so 2 * 6 = 12.
    QTest::newRow("redirect loop stops after 5") << Reply{302, {"Location: /r"}, "", 0} << big << QByteArray() << 12;
    // The redirect is not followed, so each attempt reaches the server just once.
    QTest::newRow("redirect to a file") << Reply{302, {"Location: file:///etc/hostname"}, "", 0} << big << QByteArray()
                                        << 2;
    QTest::newRow("redirect to ftp") << Reply{302, {"Location: ftp://127.0.0.1:1/x"}, "", 0} << big << QByteArray()
                                     << 2;
    // The cap is inclusive: exactly 1000 bytes pass.
    QTest::newRow("body of the cap") << Reply{200, {}, QByteArray(1000, 'x'), 0} << qint64(1000)
                                     << QByteArray(1000, 'x') << 1;
    // One byte more gives an empty result, not the first 1000 bytes, so a caller never gets a
    // cut-off body.
    QTest::newRow("body over the cap") << Reply{200, {}, QByteArray(1001, 'x'), 0} << qint64(1000) << QByteArray() << 2;
    // Chunked, so no length is announced and the limit can only be noticed while data arrives. The
    // chunk size 3E9 is hexadecimal for 1001.
    QTest::newRow("body over the cap, length unknown")
        << Reply{200, {"Transfer-Encoding: chunked"}, "3E9\r\n" + QByteArray(1001, 'x') + "\r\n0\r\n\r\n", 0}
        << qint64(1000) << QByteArray() << 2;
    // A 5 KiB compressed answer unpacks to 5 MiB: counted after decoding.
    const QByteArray packed = qCompress(QByteArray(5 * 1024 * 1024, 'z'), 9).mid(4);
    // qCompress puts a 4-byte length in front of the zlib data, and mid(4) removes it to leave
    // what "deflate" stands for. The row holds only while maxBodySize lies below 5 MiB.
    QTest::newRow("small compressed, large decoded")
        << Reply{200, {"Content-Encoding: deflate"}, packed, 0} << big << QByteArray() << 2;
}

void TestWebAccess::resultRules()
{
    QFETCH(Reply, reply);
    QFETCH(qint64, cap);
    QFETCH(QByteArray, result);
    QFETCH(int, requests);
    m_server.clearRequests();
    m_server.setReply("/r", reply);
    m_server.setReply("/final", {200, {}, "done", 0});

    rg_VelmoraWangYeFangWenLei web;
    // Set on this object alone, so the small caps of some rows do not carry over.
    web.setBodySizeCap(cap);
    // Starts with content so that a failing request is seen to empty it rather than leave the old
    // bytes.
    QByteArray out = "stale";
    QCOMPARE(web.rg_VisitPage(m_server.url(QStringLiteral("/r")), std::nullopt, {}, {}, {}, {}, {}, {}, &out), result);
    QCOMPARE(out, result);
    // The count is what tells "failed once and repeated" from "answered at once"; the result alone
    // would not show it.
    QCOMPARE(m_server.requests().size(), requests);
}

void TestWebAccess::localFilesAreNotAddresses()
{
    testsupport::TempHome home;
    const QString file = home.file(QStringLiteral("secret.txt"));
    // The file really exists and has content, so an empty result cannot come from a missing file.
    QVERIFY(testsupport::writeRaw(file, "local content"));
    rg_VelmoraWangYeFangWenLei web;
    QVERIFY(web.rg_VisitPage(QStringLiteral("file://") + file).isEmpty());
    // The port is one that accepts connections, so what stops the request is the scheme and not an
    // unreachable server.
    QVERIFY(web.rg_VisitPage(QStringLiteral("ftp://127.0.0.1:%1/x").arg(m_server.port())).isEmpty());
}

void TestWebAccess::cookies()
{
    m_server.clearRequests();
    // Two lines whose names differ in case, to show that both are collected.
    m_server.setReply("/c", {200, {"Set-Cookie: a=1; Path=/", "set-cookie: b=2"}, "c", 0});
    rg_VelmoraWangYeFangWenLei web;
    QCOMPARE(web.rg_VisitPage(m_server.url(QStringLiteral("/c")), std::nullopt, QStringLiteral("x=1; y=2")),
             QByteArray("c"));
    // The lines are joined with "; " and keep their attributes, so "Path=/" stands between the two
    // cookies like a cookie of its own.
    QCOMPARE(web.rg_ResponseCookies, QStringLiteral("a=1; Path=/; b=2"));
    // value(0) gives an empty request if none was recorded, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(m_server.requests().value(0).value("Cookie"), QByteArray("x=1; y=2"));
}

void TestWebAccess::lineBreaksInHeaderValuesSendNothing_data()
{
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("userAgent");
    QTest::addColumn<QString>("referer");
    QTest::addColumn<QString>("extraHeaders");

    // Sent as it is, this value would end its own header line and begin a second one named
    // X-Injected.
    const QString evil = QStringLiteral("x\r\nX-Injected: 1");
    QTest::newRow("cookie") << evil << QString() << QString() << QString() << QString();
    // The test sends a GET, yet the content type is checked as well, because it goes out with
    // every method.
    QTest::newRow("content type") << QString() << evil << QString() << QString() << QString();
    QTest::newRow("user agent") << QString() << QString() << evil << QString() << QString();
    QTest::newRow("referer") << QString() << QString() << QString() << evil << QString();
    // A single LF is refused just like CR LF, and so is a single CR in the next row.
    QTest::newRow("lone LF") << QString() << QString() << QStringLiteral("a\nX-Injected: 1") << QString() << QString();
    QTest::newRow("lone CR") << QStringLiteral("a=1\rX-Injected: 1") << QString() << QString() << QString()
                             << QString();
    // The caller's own lines are split at CR LF; a lone LF inside one is refused by the client.
    QTest::newRow("caller's line with a lone LF")
        << QString() << QString() << QString() << QString() << QStringLiteral("X-A: 1\nX-Injected: 1");
}

// A CR or LF in a header value would reach the server as header lines the caller never meant:
// the request is not sent at all, and the object says why.
void TestWebAccess::lineBreaksInHeaderValuesSendNothing()
{
    QFETCH(QString, cookie);
    QFETCH(QString, contentType);
    QFETCH(QString, userAgent);
    QFETCH(QString, referer);
    QFETCH(QString, extraHeaders);
    m_server.clearRequests();
    m_server.setReply("/h", {200, {}, "ok", 0});

    rg_VelmoraWangYeFangWenLei web;
    QByteArray out = "stale";
    // A refused request returns the same empty array as a failed one, so refusalText() is what
    // tells a caller the two apart.
    QCOMPARE(web.rg_VisitPage(m_server.url(QStringLiteral("/h")), std::nullopt, cookie, {}, referer, contentType,
                              userAgent, extraHeaders, &out),
             QByteArray());
    QVERIFY(out.isEmpty());
    // Nothing arrived at all, so the refusal comes before sending and is not followed by a second
    // attempt.
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(web.refusalText().contains(QStringLiteral("换行符")));

    // The same object sends a clean request afterwards, and forgets the refusal.
    QCOMPARE(web.rg_VisitPage(m_server.url(QStringLiteral("/h"))), QByteArray("ok"));
    // The recorder was not cleared in between, so the single entry is the second call and the
    // refused one left none.
    QCOMPARE(m_server.requests().size(), 1);
    QVERIFY(!m_server.requests()[0].has("X-Injected"));
    QVERIFY(web.refusalText().isEmpty());
}

void TestWebAccess::fileName_data()
{
    QTest::addColumn<QList<QByteArray>>("headers");
    QTest::addColumn<QByteArray>("location");  // of a redirect to the data; empty: none
    QTest::addColumn<QString>("fileName");

    // Puts the name between double quotes, as a server would; the rows below vary only the name.
    const auto disposition = [](const QByteArray& name) {
        return QList<QByteArray>{"Content-Disposition: attachment; filename=\"" + name + "\""};
    };
    // The parameter name is matched in any case, and the blank inside the quotes belongs to the
    // name.
    QTest::newRow("double quotes") << QList<QByteArray>{"Content-Disposition: attachment; FILENAME=\"r 1.txt\""}
                                   << QByteArray() << "r 1.txt";
    QTest::newRow("single quotes") << QList<QByteArray>{"content-disposition: attachment; filename='s.zip'"}
                                   << QByteArray() << "s.zip";
    // Without a Content-Disposition the name comes from the redirect's target, percent-decoded as
    // UTF-8: %20 becomes the blank in the middle.
    QTest::newRow("from the redirect's Location, decoded")
        << QList<QByteArray>{} << QByteArray("/dl/%E6%96%87%20%E4%BB%B6.txt") << QStringLiteral("文 件.txt");
    // The server names a file, never a place: only the last component is kept, and a name that
    // keeps none ("..") is no name.
    QTest::newRow("climbing name") << disposition("../../evil.txt") << QByteArray() << "evil.txt";
    // An absolute path is cut down in the same way, to what follows its last slash.
    QTest::newRow("absolute name") << disposition("/etc/cron.d/evil") << QByteArray() << "evil";
    // Backslashes separate components too, although they are ordinary characters in a file name on
    // Linux.
    QTest::newRow("backslashes") << disposition("..\\..\\evil.txt") << QByteArray() << "evil.txt";
    QTest::newRow("parent alone") << disposition("..") << QByteArray() << QString();
    QTest::newRow("dot alone") << disposition(".") << QByteArray() << QString();
    // A name that is dropped counts as not given, so the redirect's name is still used.
    QTest::newRow("parent, then the redirect's name")
        << disposition("..") << QByteArray("/dl/good.txt") << QStringLiteral("good.txt");
    // %2F has to be decoded before the last component is taken. Done the other way round,
    // "..%2F..%2Fevil.txt" would pass as one component and decode to a climbing path.
    QTest::newRow("encoded climb in Location")
        << QList<QByteArray>{} << QByteArray("/dl/..%2F..%2Fevil.txt") << QStringLiteral("evil.txt");
    // %2E%2E decodes to "..", so no name is left. The data is still delivered; a rejected name
    // does not fail the request.
    QTest::newRow("encoded parent in Location") << QList<QByteArray>{} << QByteArray("/dl/%2E%2E") << QString();
    QTest::newRow("encoded absolute path in Location")
        << QList<QByteArray>{} << QByteArray("/dl/%2Fetc%2Fcron.d%2Fevil") << QStringLiteral("evil");
}

void TestWebAccess::fileName()
{
    QFETCH(QList<QByteArray>, headers);
    QFETCH(QByteArray, location);
    QFETCH(QString, fileName);
    m_server.setReply("/d", {200, headers, "data", 0});
    // The redirect carries the same headers as the direct answer, so in the row "parent, then the
    // redirect's name" both sources meet.
    m_server.setReply("/go", {302, headers + QList<QByteArray>{"Location: " + location}, "", 0});
    m_server.setReply(location, {200, {}, "data", 0});

    rg_VelmoraWangYeFangWenLei web;
    // Set before the visit, since the name is worked out from the headers of that transfer.
    web.rg_WantFileName = 1;
    // Rows without a location fetch /d directly; the others go through the redirect at /go.
    const QString path = location.isEmpty() ? QStringLiteral("/d") : QStringLiteral("/go");
    QCOMPARE(web.rg_VisitPage(m_server.url(path)), QByteArray("data"));
    QCOMPARE(web.rg_FileName, fileName);
}

void TestWebAccess::proxy_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("environment");  // http_proxy
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("authorization");  // null: none

    // The setting is "address,user,password". A proxy gets the full address in the request line,
    // and example.invalid can never resolve, so an answer proves the proxy was used. The header is
    // the base64 form of "u:pw".
    QTest::newRow("address, user, password")
        << "127.0.0.1:PORT,u,pw"
        << ""
        << "http://example.invalid/x" << QByteArray("http://example.invalid/x") << QByteArray("Basic dTpwdw==");
    QTest::newRow("own scheme, pieces trimmed")
        << " http://127.0.0.1:PORT , u , pw "
        << ""
        << "http://example.invalid/x" << QByteArray("http://example.invalid/x") << QByteArray("Basic dTpwdw==");
    // Empty pieces are dropped before they are counted, so "pw" moves to second place and is sent
    // as the user with an empty password, "pw:".
    QTest::newRow("empty middle piece makes the password the user")
        << "127.0.0.1:PORT,,pw"
        << ""
        << "http://example.invalid/x" << QByteArray("http://example.invalid/x") << QByteArray("Basic cHc6");
    QTest::newRow("address only") << "127.0.0.1:PORT"
                                  << ""
                                  << "http://example.invalid/x" << QByteArray("http://example.invalid/x")
                                  << QByteArray();
    // "IE" is a keyword, not an address: the proxy then comes from http_proxy.
    QTest::newRow("IE takes the environment's proxy")
        << "IE"
        << "http://127.0.0.1:PORT"
        << "http://example.invalid/x" << QByteArray("http://example.invalid/x") << QByteArray();
    // A direct connection shows in the request line, which holds only the path.
    QTest::newRow("IE without one connects directly") << "IE"
                                                      << ""
                                                      << "http://127.0.0.1:PORT/x" << QByteArray("/x") << QByteArray();
    // The environment names port 1, so the request would fail if the variable were followed; an
    // empty setting switches it off.
    QTest::newRow("empty connects directly despite the environment")
        << ""
        << "http://127.0.0.1:1"
        << "http://127.0.0.1:PORT/x" << QByteArray("/x") << QByteArray();
}

void TestWebAccess::proxy()
{
    QFETCH(QString, setting);
    QFETCH(QString, environment);
    QFETCH(QString, address);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, authorization);
    m_server.clearRequests();
    m_server.setReply("/x", {200, {}, "via", 0});
    // Set for the whole process; cleanup() removes it after the row.
    if (!environment.isEmpty())
        ::setenv("http_proxy", withPort(environment, m_server).toUtf8().constData(), 1);

    rg_VelmoraWangYeFangWenLei web;
    // The local server plays proxy or target depending on the row, and its reply for /x answers
    // both forms of the request line.
    QCOMPARE(web.rg_VisitPage(withPort(address, m_server), std::nullopt, {}, withPort(setting, m_server)),
             QByteArray("via"));
    const auto requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, target);
    QCOMPARE(requests[0].value("Proxy-Authorization"), authorization);
}

void TestWebAccess::tls_data()
{
    QTest::addColumn<QByteArray>("certificateIp");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("trusted, address from //") << QByteArray("127.0.0.1") << true << QByteArray("secure");
    // The certificate fits the address here, so missing trust is the only reason for the empty
    // result.
    QTest::newRow("self-signed, not trusted") << QByteArray("127.0.0.1") << false << QByteArray();
    QTest::newRow("trusted, made out to another address") << QByteArray("127.0.0.2") << true << QByteArray();
}

void TestWebAccess::tls()
{
    QFETCH(QByteArray, certificateIp);
    QFETCH(bool, trusted);
    QFETCH(QByteArray, result);
    // A server per row, because the certificate's address is fixed when the server is made.
    LocalHttpServer server(LocalHttpServer::Mode::Tls, certificateIp);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    server.setReply("/s", {200, {}, "secure", 0});
    // Declared after the server, so the trust ends before the server goes away.
    TrustedCa ca(trusted ? server.certificateFile() : QString());

    rg_VelmoraWangYeFangWenLei web;
    // An address that begins with "//" is completed with https, not with the http used for one
    // without any scheme.
    QCOMPARE(web.rg_VisitPage(QStringLiteral("//") + server.authority() + QStringLiteral("/s")), result);
    QVERIFY(web.rg_RequestUrl.startsWith(QLatin1String("https://127.0.0.1:")));
    // With a rejected certificate the connection ends during the handshake, so not even a request
    // line reaches the server, in either attempt.
    QCOMPARE(server.requests().size(), result.isEmpty() ? 0 : 1);
}

void TestWebAccess::httpsNeverRedirectsToHttp()
{
    LocalHttpServer secure(LocalHttpServer::Mode::Tls);
    QVERIFY2(secure.error().isEmpty(), qPrintable(secure.error()));
    TrustedCa ca(secure.certificateFile());
    m_server.clearRequests();
    m_server.setReply("/plain", {200, {}, "plain", 0});
    // A full address is needed here, because the target is the other, plain server.
    secure.setReply("/down", {302, {"Location: " + m_server.url(QStringLiteral("/plain")).toUtf8()}, "", 0});
    secure.setReply("/up", {302, {"Location: /s"}, "", 0});
    secure.setReply("/s", {200, {}, "secure", 0});

    rg_VelmoraWangYeFangWenLei web;
    QVERIFY(web.rg_VisitPage(secure.url(QStringLiteral("/down"))).isEmpty());
    // The decisive check: an empty result alone could have other causes, but this shows that the
    // plain server was never contacted.
    QCOMPARE(m_server.requests().size(), 0);
    // The counterpart: a redirect that stays on https is followed, so the empty result above is
    // not due to redirects being off for TLS.
    QCOMPARE(web.rg_VisitPage(secure.url(QStringLiteral("/up"))), QByteArray("secure"));
}

void TestWebAccess::guiThreadWaitRunsEventsAndRefusesASecondRequest()
{
    m_server.clearRequests();
    // The delay keeps the first request open long enough for the queued timer to run while it is
    // waiting.
    m_server.setReply("/slow", {200, {}, "slow", 300});
    m_server.setReply("/other", {200, {}, "other", 0});
    rg_VelmoraWangYeFangWenLei web;
    // The counter is static and goes on from earlier tests, so only its increase means anything.
    const qint32 workers = rg_VelmoraWangYeFangWenLei::workersStartedForTesting();

    bool ran = false, inFlight = false;
    QByteArray nested = "unset", nestedOut = "unset";
    // Queued before the request starts, so it can run only if the wait inside rg_VisitPage
    // processes events.
    QTimer::singleShot(0, [&] {
        ran = true;
        inFlight = web.isRequestInFlight();
        // A second request on the same object returns empty at once and empties its output array;
        // "unset" would remain if it had done nothing.
        nested =
            web.rg_VisitPage(m_server.url(QStringLiteral("/other")), std::nullopt, {}, {}, {}, {}, {}, {}, &nestedOut);
    });
    QCOMPARE(web.rg_VisitPage(m_server.url(QStringLiteral("/slow"))), QByteArray("slow"));
    QVERIFY(ran);
    QVERIFY(inFlight);
    QVERIFY(nested.isEmpty());
    QVERIFY(nestedOut.isEmpty());
    QVERIFY(!web.isRequestInFlight());
    // The refused call must not have touched the object's state, so the address is still that of
    // the first request.
    QCOMPARE(web.rg_RequestUrl, m_server.url(QStringLiteral("/slow")));
    // One worker for the first request and none for the refused one.
    QCOMPARE(rg_VelmoraWangYeFangWenLei::workersStartedForTesting(), workers + 1);
    const auto requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    // /other never reached the server, so the refusal happens before anything is sent.
    QCOMPARE(requests[0].target, QByteArray("/slow"));
}

void TestWebAccess::otherThreadTransfersItself()
{
    m_server.setReply("/t", {200, {}, "thread", 0});
    rg_VelmoraWangYeFangWenLei web;
    const qint32 workers = rg_VelmoraWangYeFangWenLei::workersStartedForTesting();
    QByteArray result;
    // A plain std::thread has no Qt event loop to wait in. The main thread is blocked in join()
    // meanwhile, so the transfer cannot depend on events being handled there either.
    std::thread caller([&] { result = web.rg_VisitPage(m_server.url(QStringLiteral("/t"))); });
    caller.join();
    QCOMPARE(result, QByteArray("thread"));
    // The worker exists to keep the GUI thread responsive; another caller does the transfer in its
    // own thread and the count stays the same.
    QCOMPARE(rg_VelmoraWangYeFangWenLei::workersStartedForTesting(), workers);
}

void TestWebAccess::workerThatCannotStart()
{
    m_server.setReply("/w", {200, {}, "here", 0});
    rg_VelmoraWangYeFangWenLei web;
    const qint32 workers = rg_VelmoraWangYeFangWenLei::workersStartedForTesting();
    // A static switch, turned off again before any comparison. A failing QCOMPARE returns from the
    // function at once and would leave it on for later tests.
    rg_VelmoraWangYeFangWenLei::setWorkerStartFailsForTesting(true);
    const QByteArray result = web.rg_VisitPage(m_server.url(QStringLiteral("/w")));
    rg_VelmoraWangYeFangWenLei::setWorkerStartFailsForTesting(false);
    // If no worker can be started the calling thread does the transfer itself, so the caller still
    // gets its data.
    QCOMPARE(result, QByteArray("here"));
    QCOMPARE(rg_VelmoraWangYeFangWenLei::workersStartedForTesting(), workers);
}

void TestWebAccess::stopAbortsASlowTransfer()
{
    m_server.clearRequests();
    // Without the stop the call would take two time-outs of 60 s.
    m_server.setReply("/hang", {200, {}, "late", 120000});
    m_server.setReply("/now", {200, {}, "now", 0});
    rg_VelmoraWangYeFangWenLei web;
    // Fires from the event loop of the wait, after 200 ms, when the request is already at the
    // server.
    QTimer::singleShot(200, [&] { web.setStopRequested(true); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(web.rg_VisitPage(m_server.url(QStringLiteral("/hang"))).isEmpty());
    // Generous for slow machines, yet well below one time-out of 60 s, so running into a time-out
    // cannot pass for a stop.
    QVERIFY2(clock.elapsed() < 20000, "the stop did not abort the transfer");
    // A stopped request gives an empty result like a failed one, but must not be repeated.
    QCOMPARE(m_server.requests().size(), 1);  // no second attempt

    // While the flag stays set nothing is fetched; cleared, requests work again.
    QVERIFY(web.rg_VisitPage(m_server.url(QStringLiteral("/now"))).isEmpty());
    QCOMPARE(m_server.requests().size(), 1);
    // The flag is never cleared by a request; the caller has to do it before the object can fetch
    // again.
    web.setStopRequested(false);
    QCOMPARE(web.rg_VisitPage(m_server.url(QStringLiteral("/now"))), QByteArray("now"));
}

void TestWebAccess::applicationQuitEndsTheWait()
{
    m_server.clearRequests();
    m_server.setReply("/hang", {200, {}, "late", 120000});
    rg_VelmoraWangYeFangWenLei web;
    // Ends the wait's own event loop from inside, as closing the application during a request
    // would.
    QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(web.rg_VisitPage(m_server.url(QStringLiteral("/hang"))).isEmpty());
    // The wait has to abort the transfer on quit, not merely leave its loop and sit out the
    // hanging answer.
    QVERIFY2(clock.elapsed() < 20000, "the wait outlived the application's quit");
    QCOMPARE(m_server.requests().size(), 1);  // no second attempt
    // Quitting is kept apart from the caller's stop flag, which stays clear even though it ends
    // the request in the same way.
    QVERIFY(!web.stopRequested());
}

// Runs all tests in one process and in the declared order, which applicationQuitEndsTheWait needs
// in order to come last.
QTEST_MAIN(TestWebAccess)
#include "tst_web_access.moc"
