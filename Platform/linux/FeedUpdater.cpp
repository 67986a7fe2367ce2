/*
 * Checks an HTTPS JSON update feed and reports through the updater's events whether a newer build
 * exists. check() starts one request through manager_, and the reply's signals, routed via
 * context_, drive received() and finished(). received() gathers body_ under the byte cap;
 * finished() validates the feed with parseUpdateFeed and compares builds. Every outcome, including
 * the timer's time-out and a refused redirect, goes through end(), which alone tears down reply_,
 * so busy() is already false when the events fire and a handler may start the next check.
 */
#include "Platform/linux/FeedUpdater.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <algorithm>

#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {
namespace {

constexpr std::size_t longestText = 64;

// A short line of text: no control characters, which could break the notice's layout.
bool isShortLine(const std::string& text) {
    // Size counts bytes, so a UTF-8 letter of two bytes uses two of the 64; bytes from 0x80 up
    // pass, only 0x00–0x1F and DEL fail.
    return !text.empty() && text.size() <= longestText &&
           std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// None when the key is absent or not a JSON string, so a numeric "build": 57 is rejected rather
// than converted.
std::optional<std::string> textAt(const VelmorandCore::Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Errors of the updater's own domain carry a localized description for the user.
Updater::Error ownError(std::int64_t code, std::string_view description) {
    return {std::string(Updater::errorDomain), code, std::string(VelmorandCore::localized(description))};
}

}  // namespace

std::optional<UpdateFeed> parseUpdateFeed(std::string_view bytes, std::string_view feedHost) {
    const auto parsed = VelmorandCore::json::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto version = textAt(*parsed, "version");
    auto build = textAt(*parsed, "build");
    auto page = textAt(*parsed, "page");
    // Comparing the build with itself is the format check here: an empty result from compareBuilds
    // rejects the feed.
    if (!version || !build || !page || !isShortLine(*version) || build->size() > longestText ||
        !compareBuilds(*build, *build))
        return std::nullopt;
    const QUrl url(QString::fromStdString(*page), QUrl::StrictMode);
    // The download page must be https, carry no user name or password and sit on exactly the
    // feed's host, so the feed cannot point the user elsewhere.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty() ||
        url.host() != QString::fromUtf8(feedHost.data(), static_cast<qsizetype>(feedHost.size())))
        return std::nullopt;
    // The page is kept fully encoded, as later handed to the URL opener.
    return UpdateFeed{std::move(*version), std::move(*build), url.toString(QUrl::FullyEncoded).toStdString()};
}

FeedUpdater::FeedUpdater(MainLoop& loop, UrlOpener& urls, Options options)
    : loop_(loop), urls_(urls), options_(std::move(options)) {
    // Not `= "0"`: g++ 12 at -O3 takes that for an overlapping copy (-Wrestrict) and the release build fails.
    if (options_.runningBuild.empty()) options_.runningBuild = std::string(1, '0');
    // One shot per check: it is started in check() and stopped in end(); its time-out ends the
    // check as timedOutCode.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &context_,
                     [this] { end(ownError(timedOutCode, "The update server did not answer.")); });
}

FeedUpdater::~FeedUpdater() {
    if (reply_) {
        // Disconnecting before abort() keeps the finished signal that abort raises from reaching
        // end() while the updater is being destroyed.
        QObject::disconnect(reply_, nullptr, &context_, nullptr);
        reply_->abort();
    }
}

void FeedUpdater::check(CheckKind kind) {
    if (reply_) return;  // the check under way reports for both
    const QUrl url(QString::fromStdString(options_.feedUrl), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        // A bad feed address is reported later through the main loop rather than inside check(),
        // so callers see every outcome after check() has returned.
        loop_.post(lifetime_.guard([this, kind] {
            if (events_.cycleFinished)
                events_.cycleFinished(kind, ownError(insecureCode, "The update feed is not on a secure address."));
        }));
        return;
    }
    QNetworkRequest request(url);
    // With this policy each redirect waits for redirectAllowed, which the handler below gives only
    // for https targets, up to mostRedirects hops.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(mostRedirects);
    if (!options_.extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(options_.extraAuthorities);
        request.setSslConfiguration(tls);
    }
    // body_ is cleared here because a previous check's bytes must not prefix this one.
    kind_ = kind;
    body_.clear();
    reply_ = manager_.get(request);
    QObject::connect(reply_, &QNetworkReply::redirected, &context_, [this](const QUrl& to) {
        if (to.scheme() == QLatin1String("https")) {
            Q_EMIT reply_->redirectAllowed();
        } else {
            end(ownError(insecureCode, "The update server sent Velmorand to an address that is not secure."));
        }
    });
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, &context_, [this] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        // A declared length above the cap fails the check from the headers alone, before any body
        // is read.
        if (length.isValid() && length.toLongLong() > mostBytes) received();
    });
    QObject::connect(reply_, &QNetworkReply::readyRead, &context_, [this] { received(); });
    QObject::connect(reply_, &QNetworkReply::finished, &context_, [this] { finished(); });
    // The timer is not restarted as data arrives, so the time-out bounds the whole check, not only
    // a silence.
    timer_.start(options_.timeout);
}

void FeedUpdater::received() {
    // Reads at most one byte past the cap: with 65,000 bytes held it asks for 537, and reaching
    // 65,537 is what reveals an oversized body.
    body_ += reply_->read(mostBytes + 1 - body_.size());
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (body_.size() > mostBytes || (length.isValid() && length.toLongLong() > mostBytes))
        end(ownError(tooLargeCode, "The update information is too large."));
}

void FeedUpdater::finished() {
    if (reply_->error() != QNetworkReply::NoError) {
        // Network and TLS failures pass on Qt's own error code and text under the "QNetworkReply"
        // domain.
        end(Error{"QNetworkReply", reply_->error(), reply_->errorString().toStdString()});
        return;
    }
    // Drains any bytes still buffered; this may itself end the check as too large, which the next
    // line detects through reply_.
    received();
    if (!reply_) return;
    const auto feed = parseUpdateFeed(std::string_view(body_.constData(), static_cast<std::size_t>(body_.size())),
                                      QUrl(QString::fromStdString(options_.feedUrl)).host().toStdString());
    if (!feed) {
        end(ownError(notAFeedCode, "The update server sent no valid update information."));
    } else if (compareBuilds(options_.runningBuild, feed->build) != std::strong_ordering::less) {
        end(ownError(noUpdateCode, "Velmorand is up to date."));
    } else {
        end(std::nullopt, feed);
    }
}

void FeedUpdater::end(const std::optional<Error>& error, const std::optional<UpdateFeed>& feed) {
    if (!reply_) return;
    timer_.stop();
    // Disconnect first so abort()'s finished signal does not re-enter finished(); reply_ is
    // cleared before any event so busy() is false in the handlers.
    QObject::disconnect(reply_, nullptr, &context_, nullptr);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
    body_.clear();
    // kind_ is copied because a handler below may call check() and overwrite it before
    // cycleFinished is reported.
    const CheckKind kind = kind_;
    if (feed) {
        const Item item{feed->version, feed->build};
        if (kind == CheckKind::informationOnly) {
            if (events_.updateFound) events_.updateFound(item);
        } else if (events_.readyToInstall) {
            // The install action captures the UrlOpener reference and a copy of the page, not the
            // feed, and ignores whether opening succeeded.
            events_.readyToInstall(item, [&urls = urls_, page = feed->page] { (void)urls.open(page); });
        }
    }
    if (events_.cycleFinished) events_.cycleFinished(kind, error);
}

}  // namespace Velmorand
