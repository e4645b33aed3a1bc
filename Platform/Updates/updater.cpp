/*
 * Runs update checks. The single-shot timer or a user call starts runCheck, which fetches and
 * parses the feed, compares the newest item with the running version, stores the check time,
 * alerts through the UpdateAlerts dependency and schedules the next check. m_sessionInProgress
 * keeps checks from overlapping and drives canCheckForUpdatesChanged. No check runs before start.
 */
#include "updater.h"

#include "appcast.h"
#include "boundedreply.h"
#include "dependencies.h"
#include "logger.h"
#include "serviceaddress.h"
#include "updatealerts.h"
#include "updatesettings.h"
#include "versioncomparison.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Built on first use and shared by every check.
const Logger& logger() {
    static const Logger instance(QStringLiteral("com.velk"), QStringLiteral("Updater"));
    return instance;
}

// Network objects are released from the event loop: the fetch resumes inside the
// reply's own signal.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Fetches and reads the feed; throws UpdateError.
QCoro::Task<Appcast> fetchAppcast(QUrl feedURL, std::chrono::milliseconds timeout, qint64 maxBytes) {
    // A bad configured address fails before any network object is made. The message names the
    // setting key.
    if (!Network::isServiceAddress(feedURL))
        throw UpdateError(QStringLiteral("The update feed address is not a web address (%1).")
                              .arg(Network::whyNotAServiceAddress(UpdateSettings::feedURL.name(), feedURL)));

    // The manager belongs to this fetch rather than to the updater, so the reply
    // outlives an updater destroyed while it is under way.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
    QNetworkRequest request(feedURL);
    // The q-values rank RSS first and plain XML types after it.
    request.setRawHeader("Accept", "application/rss+xml, application/xml;q=0.9, text/xml;q=0.8");
    // The feed is public, so it may have moved; but a feed fetched over https is
    // never taken from plain http, where anyone on the way could answer it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));
    auto* bounds = new Network::BoundedReply(reply.get(), maxBytes, timeout);
    // Resumes when the reply finishes, whether it completed, failed or was cut short.
    co_await reply.get();

    const QByteArray body = bounds->takeBody();
    // A cut takes precedence over the status, since a cut reply may still carry one.
    switch (bounds->cut()) {
    case Network::BoundedReply::Cut::tooLarge:
        throw UpdateError(QStringLiteral("The update feed is larger than %1 bytes.").arg(maxBytes));
    case Network::BoundedReply::Cut::timedOut:
        throw UpdateError(QStringLiteral("The update server did not send the feed within %1 seconds.")
                              .arg(std::chrono::duration<double>(timeout).count()));
    case Network::BoundedReply::Cut::no:
        break;
    }
    // The HTTP status is tested before the generic error, so a 404 is reported with its code, as
    // "answered 404 (Not Found)". With no HTTP response the attribute is invalid, and the network
    // error is reported instead.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw UpdateError(QStringLiteral("The update server answered %1%2.")
                              .arg(status.toInt())
                              .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
    }
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(
            QStringLiteral("The update server could not be reached: %1").arg(reply->errorString()));
    // reply->url() is the address finally reached after any redirect, so relative links resolve
    // against where the feed actually came from.
    co_return Appcast::parse(body, reply->url());
}

} // namespace

Updater::Updater(UpdaterOptions options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, &Updater::checkForUpdatesInBackground);
}

Updater::~Updater() = default;

// Repeated calls return here, so the schedule is never restarted.
void Updater::start() {
    if (m_started)
        return;
    m_started = true;
    // The first start begins the schedule; later launches continue it, so an
    // application that never runs a whole day still checks once a day.
    if (Defaults::get(UpdateSettings::lastCheckDate) == Date::distantPast())
        Defaults::set(UpdateSettings::lastCheckDate, Date::now());
    scheduleNextCheck();
    // Before start no check could have run, so this always reports the change to true.
    Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());
}

QString Updater::currentVersion() const {
    return m_options.currentVersion.isEmpty() ? QCoreApplication::applicationVersion()
                                              : m_options.currentVersion;
}

void Updater::checkForUpdates() {
    if (!canCheckForUpdates()) {
        logger().debug("A check for updates was asked for while none may start");
        return;
    }
    runCheck(true);
}

void Updater::checkForUpdatesInBackground() {
    if (!canCheckForUpdates())
        return; // the check under way reschedules when it ends
    runCheck(false);
}

void Updater::setSessionInProgress(bool inProgress) {
    const bool could = canCheckForUpdates();
    m_sessionInProgress = inProgress;
    // The signal fires only on an actual change.
    if (could != canCheckForUpdates())
        Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());
}

void Updater::scheduleNextCheck() {
    // QTimer takes an int count of milliseconds, so longer intervals are clamped to INT_MAX.
    const auto interval =
        std::min<std::chrono::milliseconds>(m_options.checkInterval, std::chrono::milliseconds(INT_MAX));
    const double sinceLast = Date::now().timeIntervalSince(Defaults::get(UpdateSettings::lastCheckDate));
    // Example: a 24-hour interval (86,400,000 ms) with a last check one hour ago gives 82,800,000
    // ms. A last check 30 hours ago gives a negative value, which the clamp turns into an
    // immediate check.
    auto due = interval - std::chrono::milliseconds(qint64(sinceLast * 1000.0));
    // A last check in the future means the clock was set back: wait one interval.
    if (sinceLast < 0)
        due = interval;
    m_schedule.start(std::clamp(due, std::chrono::milliseconds(0), interval));
}

QCoro::Task<void> Updater::runCheck(bool userInitiated) {
    // The QPointer lets the coroutine notice that the updater was destroyed while it was
    // suspended.
    QPointer<Updater> self(this);
    // Marking the session first disables both slots, so a second check cannot begin during this
    // one.
    setSessionInProgress(true);
    // Stopping the timer keeps a scheduled check from firing mid-check. The next schedule is set
    // when this check ends.
    m_schedule.stop();
    const QString current = currentVersion();
    const QUrl feedURL = UpdateSettings::configuredFeedURL();
    logger().info("Checking for updates at %{public}s (%{public}s)", feedURL.toString(),
                  userInitiated ? "asked by the user" : "scheduled");

    std::optional<AppcastItem> newer;
    QString failure;
    try {
        const Appcast appcast =
            co_await fetchAppcast(feedURL, m_options.requestTimeout, m_options.maxFeedBytes);
        const std::optional<AppcastItem> newest = appcast.newestItem();
        // A feed with no versioned items counts as a failure, not as up to date.
        if (!newest)
            throw UpdateError(QStringLiteral("The update feed lists no versions."));
        if (compareVersions(newest->version, current) > 0)
            newer = newest;
    } catch (const UpdateError& error) {
        failure = error.message();
    }
    if (!self)
        co_return;

    // The time is stored on failure too, so a failing feed is retried after a full interval.
    Defaults::set(UpdateSettings::lastCheckDate, Date::now());
    const std::shared_ptr<UpdateAlerts> alerts = Dependencies::get<UpdateAlertsKey>();
    if (!failure.isEmpty()) {
        logger().error("Update check failed: %{public}s", failure);
        if (userInitiated)
            co_await alerts->showError(failure);
    } else if (newer) {
        logger().info("Version %{public}s is available (running %{public}s)", newer->version, current);
        // An available update is shown for background checks as well.
        if (co_await alerts->showUpdateAvailable(*newer, current)) {
            if (const std::optional<QUrl> page = newer->pageURL())
                Dependencies::get<WorkspaceKey>()->open(*page);
        }
    } else {
        logger().info("Version %{public}s is up to date", current);
        if (userInitiated)
            co_await alerts->showUpToDate(current);
    }
    // Checked again because an alert may stay open long enough for the updater to be destroyed.
    if (!self)
        co_return;
    // Scheduling after the time is stored makes sinceLast about zero, so the next check is a full
    // interval away.
    scheduleNextCheck();
    setSessionInProgress(false);
}
