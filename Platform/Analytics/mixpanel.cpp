#include "mixpanel.h"

#include "boundedreply.h"
#include "date.h"
#include "logger.h"
#include "regularfile.h"
#include "serviceaddress.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QUuid>

#include <cmath>

namespace Analytics {
namespace {

const Logger& logger() {
    static const Logger log(QStringLiteral("com.velk.platform"), QStringLiteral("Analytics"));
    return log;
}

std::unique_ptr<MixpanelInstance>& mainSlot() {
    static std::unique_ptr<MixpanelInstance> instance;
    return instance;
}

QString storedDistinctId() {
    QString id = Defaults::get(distinctIdKey());
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Defaults::set(distinctIdKey(), id);
    }
    return id;
}

// A full queue takes a few hundred kilobytes; anything much larger is not ours.
constexpr qint64 maxQueueFileSize = 16 * 1024 * 1024;

QString insertId(const QJsonObject& event) {
    return event.value(QStringLiteral("properties"))
        .toObject()
        .value(QStringLiteral("$insert_id"))
        .toString();
}

bool isEvent(const QJsonValue& value) {
    const QJsonObject event = value.toObject();
    return value.isObject() && event.value(QStringLiteral("event")).isString() &&
           event.value(QStringLiteral("properties")).isObject();
}

QUrl trackURL(const QUrl& host) {
    QUrl url = host;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/track"));
    url.setQuery(QStringLiteral("ip=1"));
    return url;
}

QString failure(const QNetworkReply& reply, const Network::BoundedReply& bounds, int status) {
    switch (bounds.cut()) {
    case Network::BoundedReply::Cut::tooLarge:
        return QStringLiteral("the answer is larger than %1 bytes").arg(bounds.maxBytes());
    case Network::BoundedReply::Cut::timedOut:
        return QStringLiteral("no whole answer within the request time-out");
    case Network::BoundedReply::Cut::no:
        break;
    }
    if (status >= 300 && status < 400)
        return QStringLiteral("the host redirects (status %1), and events go to no other host").arg(status);
    return reply.errorString();
}

} // namespace

const Defaults::Key<QUrl>& apiHostKey() {
    static const Defaults::Key<QUrl> key(QStringLiteral("analyticsAPIHost"),
                                         QUrl(QStringLiteral("https://api.mixpanel.com")),
                                         Defaults::Domain::configuration);
    return key;
}

QUrl configuredAPIHost() {
    return Network::configuredAddress(apiHostKey());
}

const Defaults::Key<QString>& distinctIdKey() {
    static const Defaults::Key<QString> key(QStringLiteral("analyticsDistinctID"), QString());
    return key;
}

QString defaultQueueFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/VELK/analytics-queue.json");
}

MixpanelInstance::MixpanelInstance(QString token, double flushInterval, Options options)
    : m_token(std::move(token)), m_options(std::move(options)), m_distinctId(storedDistinctId()),
      m_network(std::make_unique<QNetworkAccessManager>()) {
    restoreQueue();
    if (flushInterval > 0) {
        m_flushTimer.setInterval(std::chrono::milliseconds(std::llround(flushInterval * 1000)));
        connect(&m_flushTimer, &QTimer::timeout, this, &MixpanelInstance::flush);
        m_flushTimer.start();
    }
}

MixpanelInstance::~MixpanelInstance() {
    // Replies still running are aborted with the network manager; their ends
    // must not reach a half-destroyed client.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>())
        reply->disconnect(this);
}

void MixpanelInstance::track(const QString& event, const std::optional<Properties>& properties) {
    const Date now = Date::now();
    QJsonObject all = properties.value_or(Properties());
    all.insert(QStringLiteral("token"), m_token);
    all.insert(QStringLiteral("time"), qint64(std::llround(now.timeIntervalSince1970() * 1000)));
    all.insert(QStringLiteral("distinct_id"), m_distinctId);
    all.insert(QStringLiteral("$insert_id"), QUuid::createUuid().toString(QUuid::Id128));
    if (const auto started = m_timedEvents.constFind(event); started != m_timedEvents.constEnd()) {
        all.insert(QStringLiteral("$duration"), now.timeIntervalSinceReferenceDate() - *started);
        m_timedEvents.erase(started);
    }
    m_queue.append(QJsonObject{{QStringLiteral("event"), event}, {QStringLiteral("properties"), all}});
    if (m_queue.size() > m_options.maxQueueSize) {
        const qsizetype dropped = m_queue.size() - m_options.maxQueueSize;
        m_queue.remove(0, dropped);
        logger().error("Analytics queue is full; dropped %ld oldest events", dropped);
    }
}

void MixpanelInstance::time(const QString& event) {
    m_timedEvents.insert(event, Date::now().timeIntervalSinceReferenceDate());
}

void MixpanelInstance::flush() {
    if (m_token.isEmpty() || m_queue.isEmpty())
        return;
    // A host with a typing error is not the built-in one: the events, the token
    // and the distinct id go nowhere rather than where the user pointed them away from.
    if (!Network::isServiceAddress(m_options.apiHost)) {
        if (!m_toldUnusableHost)
            logger().error("%{public}s; events are kept, not sent",
                           Network::whyNotAServiceAddress(apiHostKey().name(), m_options.apiHost));
        m_toldUnusableHost = true;
        return;
    }
    // Whatever is queued meanwhile goes out when the running request succeeds.
    if (!m_inFlight)
        send();
}

void MixpanelInstance::send() {
    const QList<QJsonObject> batch = m_queue.first(std::min(m_queue.size(), m_options.batchSize));
    QJsonArray events;
    QStringList insertIds;
    for (const QJsonObject& event : batch) {
        events.append(event);
        insertIds.append(insertId(event));
    }

    QNetworkRequest request(trackURL(m_options.apiHost));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("text/plain"));
    // The events, the token and the distinct id go to the configured host and
    // nowhere else: a redirect (a 307 or 308 would send the same POST on) is a
    // failed send, and the batch stays queued.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_inFlight = true;
    QNetworkReply* reply = m_network->post(request, QJsonDocument(events).toJson(QJsonDocument::Compact));
    auto* bounds = new Network::BoundedReply(reply, m_options.maxResponseBytes, m_options.requestTimeout);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, bounds, insertIds] { finished(reply, bounds, insertIds); });
}

void MixpanelInstance::finished(QNetworkReply* reply, Network::BoundedReply* bounds,
                                const QStringList& insertIds) {
    reply->deleteLater();
    m_inFlight = false;

    // An answer cut off by its size or the clock leaves the batch queued, like any
    // request that fails; the service drops what it already has by the insert id.
    const bool cut = bounds->cut() != Network::BoundedReply::Cut::no;
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() && !cut ? statusAttribute.toInt() : 0;
    const QByteArray body = bounds->takeBody().trimmed();
    const bool accepted =
        !cut && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 && body != "0";
    // The service turned these events down; sending them again cannot help,
    // and keeping them would hold up every later event.
    const bool refused = (status >= 400 && status < 500 && status != 408 && status != 429) ||
                         (status >= 200 && status < 300 && body == "0");

    if (accepted || refused) {
        const QSet<QString> done(insertIds.cbegin(), insertIds.cend());
        m_queue.removeIf([&done](const QJsonObject& event) { return done.contains(insertId(event)); });
    }
    if (!accepted) {
        if (refused)
            logger().error("Analytics events refused with status %ld", status);
        else
            logger().info("Analytics events kept for the next flush: %{public}s",
                          failure(*reply, *bounds, status));
    }

    Q_EMIT flushFinished(accepted);
    // Only a host that took this batch gets the rest at once; a failing one is
    // tried again at the next flush.
    if (accepted && !m_queue.isEmpty())
        send();
}

bool MixpanelInstance::finish() {
    flush();
    if (m_inFlight) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A batch the service took is followed at once by the next one; a failed
        // request is not tried again before the next flush, so waiting longer is useless.
        const QMetaObject::Connection ended =
            connect(this, &MixpanelInstance::flushFinished, &loop, [this, &loop](bool sent) {
                if (!sent || m_queue.isEmpty())
                    loop.quit();
            });
        deadline.start(m_options.finishTimeout);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        disconnect(ended);
    }
    // A batch still under way when the time is up stays queued: sent again next
    // time, the service drops it by its insert id if it did arrive. Events
    // recorded without a token name no project and no run could send them, so
    // they are not kept; a queue an earlier run left waits for a token.
    if (!m_token.isEmpty())
        saveQueue();
    return m_queue.isEmpty();
}

void MixpanelInstance::restoreQueue() {
    if (m_options.queueFile.isEmpty())
        return;
    // VELK only ever puts a regular file at this name; what a link there points
    // to is no queue of ours, and must not be sent as one.
    const RegularFile::Contents contents =
        RegularFile::read(m_options.queueFile, maxQueueFileSize, RegularFile::Links::refuse);
    if (contents.missing)
        return;
    if (!contents.bytes) {
        logger().error("Analytics queue file cannot be read (%{public}s); its events are dropped",
                       contents.error);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*contents.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        logger().error("Analytics queue file is damaged; its events are dropped");
        return;
    }
    const QJsonArray events = document.array();
    qsizetype skipped = 0;
    for (const QJsonValue& value : events) {
        if (isEvent(value))
            m_queue.append(value.toObject());
        else
            ++skipped;
    }
    if (skipped > 0)
        logger().error("Analytics queue file held %ld unreadable entries; they are dropped", skipped);
    if (m_queue.size() > m_options.maxQueueSize)
        m_queue.remove(0, m_queue.size() - m_options.maxQueueSize);
}

void MixpanelInstance::saveQueue() const {
    if (m_options.queueFile.isEmpty())
        return;
    if (m_queue.isEmpty()) {
        QFile::remove(m_options.queueFile);
        return;
    }
    QDir().mkpath(QFileInfo(m_options.queueFile).path());
    QJsonArray events;
    for (const QJsonObject& event : m_queue)
        events.append(event);
    const QString problem =
        RegularFile::replace(m_options.queueFile, QJsonDocument(events).toJson(QJsonDocument::Compact));
    if (!problem.isEmpty())
        logger().error("Analytics events could not be kept for the next launch: %{public}s", problem);
}

MixpanelInstance* Mixpanel::initialize(const QString& token, double flushInterval, Options options) {
    mainSlot() = std::make_unique<MixpanelInstance>(token, flushInterval, std::move(options));
    return mainSlot().get();
}

MixpanelInstance* Mixpanel::mainInstance() {
    return mainSlot().get();
}

void Mixpanel::finish() {
    if (auto* instance = mainInstance())
        instance->finish();
}

} // namespace Analytics
