#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/Updater.hpp"
#include "Platform/UrlOpener.hpp"

class QNetworkReply;

namespace Velmorand {

// What the maker's update feed says: {"version": "1.4.2", "build": "57", "page": "https://..."}.
struct UpdateFeed {
    std::string version;
    std::string build;
    std::string page;  // the download page, on the feed's own host

    bool operator==(const UpdateFeed&) const = default;
};

// Nothing unless the bytes are one JSON object whose "version" is a short line of text,
// "build" dot-separated numbers and "page" an https address on `feedHost`; other keys are
// ignored.
std::optional<UpdateFeed> parseUpdateFeed(std::string_view bytes, std::string_view feedHost);

// Reads the update feed over HTTPS (redirects too) and announces a newer build; installing it
// opens its download page. Nothing downloaded runs: the feed is plain JSON over TLS. A feed
// above `mostBytes`, or silent for `timeout`, fails the check. One check runs at a time.
class FeedUpdater final : public Updater {
public:
    static constexpr qint64 mostBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds standardTimeout{30'000};
    static constexpr int mostRedirects = 5;
    // The updater's own error codes besides `noUpdateCode`.
    static constexpr std::int64_t insecureCode = 1002;
    static constexpr std::int64_t tooLargeCode = 1003;
    static constexpr std::int64_t notAFeedCode = 1004;
    static constexpr std::int64_t timedOutCode = 1005;

    struct Options {
        std::string feedUrl;
        std::string runningBuild;  // "0" when empty
        // Trusted besides the system's authorities; tests bring their own.
        QList<QSslCertificate> extraAuthorities;
        std::chrono::milliseconds timeout = standardTimeout;
    };

    FeedUpdater(MainLoop& loop, UrlOpener& urls, Options options);
    ~FeedUpdater() override;
    FeedUpdater(const FeedUpdater&) = delete;
    FeedUpdater& operator=(const FeedUpdater&) = delete;

    void setEvents(Events events) override { events_ = std::move(events); }
    bool busy() const override { return reply_ != nullptr; }
    void check(CheckKind kind) override;

private:
    void received();
    void finished();
    // Ends the check under way, if any, and reports how.
    void end(const std::optional<Error>& error, const std::optional<UpdateFeed>& feed = std::nullopt);

    MainLoop& loop_;
    UrlOpener& urls_;
    Options options_;
    Events events_;
    QObject context_;  // ties the reply's and timer's connections to this updater
    QNetworkAccessManager manager_;
    QTimer timer_;
    QNetworkReply* reply_ = nullptr;
    CheckKind kind_ = CheckKind::informationOnly;
    QByteArray body_;
    Lifetime lifetime_;
};

}  // namespace Velmorand
