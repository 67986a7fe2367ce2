/*
 * Tests FeedUpdater against a local HTTPS server whose certificate comes from a throwaway
 * authority that openssl makes once per suite. FeedServer answers each request path with a canned
 * HTTP response over TLS. check() builds a FeedUpdater that trusts that authority, runs one check,
 * and turns Qt's loop until cycleFinished fires, gathering found items, readied items and the
 * error into an Outcome. The last tests call parseUpdateFeed and compareBuilds directly, with
 * tables of cases.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkReply>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/FeedUpdater.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "common/MissingFake.hpp"
#include "platform/QtWait.hpp"
#include "platform/TestProcess.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
namespace fs = std::filesystem;

namespace {

// A test authority and a certificate for 127.0.0.1 that it signed, made by openssl for the test.
class TestAuthority {
public:
    // Three openssl runs in order: a self-signed authority, then a key and signing request for the
    // server, then the authority signs that request. The && chain stops at the first step whose
    // file is missing, leaving ok_ false.
    TestAuthority() : folder_(makeTemporaryFolder("velmorand-tls")) {
        const auto in = [this](const char* name) { return folder_ + "/" + name; };
        std::ofstream(in("server.ext")) << "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n";
        // Both keys use these options: a prime256v1 elliptic-curve key, written unencrypted
        // because of -nodes.
        const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        ok_ = run({"req", "-x509", key[0], key[1], key[2], key[3], key[4], "-keyout", in("ca.key"), "-out",
                   in("ca.pem"), "-days", "2", "-subj", "/CN=Velmorand Test Authority", "-addext",
                   "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"},
                  in("ca.pem")) &&
              run({"req", key[0], key[1], key[2], key[3], key[4], "-keyout", in("server.key"), "-out", in("server.csr"),
                   "-subj", "/CN=127.0.0.1"},
                  in("server.csr")) &&
              run({"x509", "-req", "-in", in("server.csr"), "-CA", in("ca.pem"), "-CAkey", in("ca.key"),
                   "-CAcreateserial", "-out", in("server.pem"), "-days", "2", "-extfile", in("server.ext")},
                  in("server.pem"));
    }
    ~TestAuthority() { fs::remove_all(folder_); }

    bool ok() const { return ok_; }
    // value(0) gives a null certificate when the file holds none.
    QSslCertificate authority() const { return QSslCertificate::fromPath(path("ca.pem")).value(0); }
    QSslConfiguration serverConfiguration() const {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate::fromPath(path("server.pem")).value(0));
        QFile key(path("server.key"));
        key.open(QIODevice::ReadOnly);
        // QSsl::Ec matches the elliptic-curve key made in the constructor.
        tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
        return tls;
    }

private:
    QString path(const char* name) const { return QString::fromStdString(folder_ + "/" + name); }
    // Runs openssl and tells whether it made the file.
    bool run(std::vector<std::string> arguments, const std::string& made) {
        // The tool's full path becomes the first argument of the spawned command.
        arguments.insert(arguments.begin(), "/usr/bin/openssl");
        const auto pid = spawnProcess(arguments, {"HOME=" + folder_}, -1, folder_ + "/openssl.log");
        if (!pid) return false;
        // runQtUntil's result is ignored, so success is judged only by whether the expected file
        // now exists, not by the exit status.
        runQtUntil([&] { return processExited(*pid); });
        return fs::exists(made);
    }

    std::string folder_;
    bool ok_ = false;
};

// Answers each path with a canned HTTP response over TLS.
class FeedServer {
public:
    explicit FeedServer(const QSslConfiguration& tls) {
        server_.setSslConfiguration(tls);
        // With no port given, the system picks a free one; url() reads it back through serverPort.
        server_.listen(QHostAddress::LocalHost);
        // Drains every pending connection; nextPendingConnection returns null when none are left,
        // which ends the loop.
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
            while (auto* socket = static_cast<QSslSocket*>(server_.nextPendingConnection())) serve(socket);
        });
    }

    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    // A later answer for the same path replaces the earlier one.
    void answer(const std::string& path, const std::string& response) { responses_[path] = response; }
    // A 200 answer with the body.
    void json(const std::string& path, const std::string& body) {
        // Content-Length matches the body's byte count, and Connection: close agrees with serve()
        // disconnecting after the single response.
        answer(path, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    void redirect(const std::string& path, const std::string& to) {
        answer(path, "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

private:
    void serve(QSslSocket* socket) {
        // The buffer is shared with the lambda, so partial reads pile up across readyRead signals.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            // Waits for the blank line that ends the headers; any request body is ignored.
            if (!request->contains("\r\n\r\n")) return;
            // In "GET /feed HTTP/1.1" the second space-separated token is "/feed". value(1) gives
            // an empty path when there is none, and no response matches an empty path.
            const QByteArray path = request->split(' ').value(1);
            const auto it = responses_.find(path.toStdString());
            // An unknown path is left unanswered: the silent server.
            if (it == responses_.end()) return;
            socket->write(it->second.data(), static_cast<qint64>(it->second.size()));
            socket->disconnectFromHost();
        });
        // Each socket deletes itself on disconnect, including one left unanswered once the client
        // gives up.
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }

    QSslServer server_;
    std::map<std::string, std::string> responses_;
};

struct Outcome {
    std::vector<Updater::Item> found;
    std::vector<Updater::Item> ready;
    std::optional<Updater::Error> error;
    bool finished = false;
};

class StubUrlOpener final : public UrlOpener {
public:
    // Records each URL instead of opening it, and always reports success.
    bool open(std::string_view url) override {
        opened.emplace_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class FeedUpdaterTest : public ::testing::Test {
protected:
    // One authority serves the whole suite and its folder is removed after it; each test gets its
    // own FeedServer.
    static void SetUpTestSuite() { authority = std::make_unique<TestAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override {
        // When openssl could not make the files, each test is skipped instead of failing.
        if (!authority->ok()) SKIP_WITHOUT_FAKE() << "openssl could not make the test authority";
        server = std::make_unique<FeedServer>(authority->serverConfiguration());
    }

    // One check of the feed at `path` against the test server.
    Outcome check(const std::string& url, Updater::CheckKind kind = Updater::CheckKind::informationOnly,
                  std::chrono::milliseconds timeout = FeedUpdater::standardTimeout) {
        // Feeds are compared with runningBuild "214": feed("220") is newer, and feed("214") is the
        // same build.
        FeedUpdater updater(
            loop, urls,
            {.feedUrl = url, .runningBuild = "214", .extraAuthorities = {authority->authority()}, .timeout = timeout});
        Outcome outcome;
        updater.setEvents({
            .updateFound = [&](const Updater::Item& item) { outcome.found.push_back(item); },
            .cycleFinished =
                [&](Updater::CheckKind, const std::optional<Updater::Error>& error) {
                    outcome.error = error;
                    outcome.finished = true;
                },
            .readyToInstall =
                [&](const Updater::Item& item, Task installNow) {
                    outcome.ready.push_back(item);
                    // installNow is called at once, so in a background check the updater goes on
                    // to open the item's page through urls.
                    installNow();
                },
        });
        updater.check(kind);
        // Only an http: URL may leave the updater idle right after check().
        EXPECT_TRUE(updater.busy() || url.starts_with("http:"));
        // Events must arrive from the loop later, never during check() itself.
        EXPECT_FALSE(outcome.finished);  // never inside the call
        EXPECT_TRUE(runQtUntil([&] { return outcome.finished; }));
        EXPECT_FALSE(updater.busy());
        return outcome;
    }
    std::string feed(const std::string& build, const std::string& page = "") const {
        return R"({"version":"2.2","build":")" + build + R"(","page":")" +
               (page.empty() ? server->url("/download") : page) + "\"}";
    }

    static inline std::unique_ptr<TestAuthority> authority;
    QtMainLoop loop;
    StubUrlOpener urls;
    std::unique_ptr<FeedServer> server;
};

// Returns 0 when there is no error, so a table can expect a code even for success.
std::int64_t codeOf(const Outcome& outcome) { return outcome.error ? outcome.error->code : 0; }

}  // namespace

TEST_F(FeedUpdaterTest, ANewerBuildIsFoundAndNoneIsTheNoUpdateError) {
    server->json("/feed", feed("220"));
    server->json("/same", feed("214"));
    const auto found = check(server->url("/feed"));
    EXPECT_EQ(found.found, (std::vector<Updater::Item>{{"2.2", "220"}}));
    EXPECT_EQ(found.error, std::nullopt);

    // An equal build finds nothing and finishes with the no-update error in Updater's own domain
    // rather than with no error.
    const auto same = check(server->url("/same"));
    EXPECT_TRUE(same.found.empty());
    ASSERT_TRUE(same.error);
    EXPECT_EQ(same.error->domain, Updater::errorDomain);
    EXPECT_EQ(same.error->code, Updater::noUpdateCode);
}

TEST_F(FeedUpdaterTest, ABackgroundCheckReadiesTheBuildWhoseInstallOpensItsPage) {
    server->redirect("/moved", server->url("/feed"));
    server->json("/feed", feed("220"));
    const auto outcome = check(server->url("/moved"), Updater::CheckKind::background);
    EXPECT_EQ(outcome.ready, (std::vector<Updater::Item>{{"2.2", "220"}}));
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(urls.opened, std::vector<std::string>{server->url("/download")});
}

TEST_F(FeedUpdaterTest, RefusesWhatIsNotAnHttpsFeedOfItsOwnHost) {
    const std::string insecure = "http://127.0.0.1:" + server->url("").substr(server->url("").rfind(':') + 1);
    server->redirect("/to-http", insecure + "/feed");
    // The body is padded with mostBytes + 1024 spaces ahead of a valid feed, so only the size
    // limit can reject it.
    server->json("/large", std::string(FeedUpdater::mostBytes + 1024, ' ') + feed("220"));
    server->json("/other-host", feed("220", "https://example.org/download"));
    server->json("/http-page", feed("220", "http://127.0.0.1/download"));
    server->json("/not-json", "<html>220</html>");
    server->answer("/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    struct Case {
        std::string url;
        std::int64_t code;
    };
    // Covers a plain http feed, a redirect down to http, an oversized body, a page on another
    // host, a page over http, a body that is not JSON, and a 404 passed on as QNetworkReply's
    // code.
    const Case cases[] = {
        {insecure + "/feed", FeedUpdater::insecureCode},
        {server->url("/to-http"), FeedUpdater::insecureCode},
        {server->url("/large"), FeedUpdater::tooLargeCode},
        {server->url("/other-host"), FeedUpdater::notAFeedCode},
        {server->url("/http-page"), FeedUpdater::notAFeedCode},
        {server->url("/not-json"), FeedUpdater::notAFeedCode},
        {server->url("/missing"), QNetworkReply::ContentNotFoundError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto outcome = check(c.url);
        EXPECT_TRUE(outcome.found.empty());
        EXPECT_EQ(codeOf(outcome), c.code);
    }
}

TEST_F(FeedUpdaterTest, AServerWithoutTheTrustedAuthorityIsRefused) {
    server->json("/feed", feed("220"));
    // Without extraAuthorities the test authority is not among the trusted roots, so the TLS
    // handshake fails.
    FeedUpdater updater(loop, urls, {.feedUrl = server->url("/feed"), .runningBuild = "214"});
    std::optional<Updater::Error> error;
    bool finished = false;
    updater.setEvents({.cycleFinished = [&](Updater::CheckKind, const std::optional<Updater::Error>& e) {
        error = e;
        finished = true;
    }});
    updater.check(Updater::CheckKind::informationOnly);
    ASSERT_TRUE(runQtUntil([&] { return finished; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QNetworkReply::SslHandshakeFailedError);
}

TEST_F(FeedUpdaterTest, ASilentServerTimesOut) {
    // No answer is registered for /silent, so the server reads the request and never replies; the
    // 200 ms timeout ends the check.
    const auto outcome =
        check(server->url("/silent"), Updater::CheckKind::informationOnly, std::chrono::milliseconds(200));
    EXPECT_EQ(codeOf(outcome), FeedUpdater::timedOutCode);
    EXPECT_EQ(outcome.error->description, "The update server did not answer.");
}

// Against host "velmorand.example", a valid feed is one JSON object whose version, build and page
// are strings. The version is non-empty and has no line break, the build is numbers and dots, and
// the page is https on that host with no user part; extra keys are ignored.
TEST(UpdateFeed, ParsesOnlyAStrictFeed) {
    struct Case {
        const char* name;
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"all three", R"({"version":"2.2","build":"220.1","page":"https://velmorand.example/get"})", true},
        {"extra keys ignored", R"({"version":"2.2","build":"220","page":"https://velmorand.example/","x":1})", true},
        {"build not numbers", R"({"version":"2.2","build":"220b","page":"https://velmorand.example/"})", false},
        {"build a number", R"({"version":"2.2","build":220,"page":"https://velmorand.example/"})", false},
        {"no version", R"({"build":"220","page":"https://velmorand.example/"})", false},
        {"empty version", R"({"version":"","build":"220","page":"https://velmorand.example/"})", false},
        {"version with a line break", R"({"version":"2\n2","build":"220","page":"https://velmorand.example/"})", false},
        {"page on another host", R"({"version":"2.2","build":"220","page":"https://evil.example/"})", false},
        {"page with a user", R"({"version":"2.2","build":"220","page":"https://a@velmorand.example/"})", false},
        {"page over http", R"({"version":"2.2","build":"220","page":"http://velmorand.example/"})", false},
        {"not an object", R"(["2.2","220"])", false},
        {"two objects", R"({"version":"2.2","build":"220","page":"https://velmorand.example/"}{})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseUpdateFeed(c.bytes, "velmorand.example").has_value(), c.valid) << c.name;
    }
}
// Dot-separated numbers are compared part by part: missing parts count as zero, leading zeros are
// ignored, and values beyond 64 bits still order. An empty part or a non-digit makes the result
// nullopt.
TEST(CompareBuilds, OrdersDotSeparatedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<std::strong_ordering> order;
    };
    const Case cases[] = {
        {"214", "220", std::strong_ordering::less},
        {"9", "10", std::strong_ordering::less},
        {"1.2", "1.2.0", std::strong_ordering::equal},
        {"1.10", "1.9", std::strong_ordering::greater},
        {"007", "7", std::strong_ordering::equal},
        {"99999999999999999999999", "100000000000000000000000", std::strong_ordering::less},
        {"1.2a", "1", std::nullopt},
        {"1..2", "1", std::nullopt},
        {"", "1", std::nullopt},
        {"1.", "1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(compareBuilds(c.a, c.b), c.order) << c.a << " vs " << c.b;
}
