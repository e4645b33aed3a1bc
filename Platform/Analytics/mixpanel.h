#pragma once

#include "defaults.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace Network {
class BoundedReply;
}

// A usage-analytics client speaking Mixpanel's ingestion protocol: events are
// queued with the project token, a timestamp, a distinct id kept across
// launches and an insert id, and sent in batches to "<API host>/track". What is
// still queued when the process ends is kept in a file and sent after the next
// launch; the insert id lets the service drop an event it already has.
namespace Analytics {

using Properties = QJsonObject;

// Where events are sent.
[[nodiscard]] const Defaults::Key<QUrl>& apiHostKey();
// The host the setting names: the built-in one when it is unset or empty,
// otherwise exactly what it says, parsed strictly, even when that is no address at
// all (nothing is then sent).
[[nodiscard]] QUrl configuredAPIHost();
// The anonymous id of this user, made on first use and kept.
[[nodiscard]] const Defaults::Key<QString>& distinctIdKey();
// Where the events not sent by the end of a run wait for the next one:
// $XDG_DATA_HOME/VELK/analytics-queue.json.
[[nodiscard]] QString defaultQueueFile();

struct Options {
    QUrl apiHost = configuredAPIHost();
    // The whole request, from sending it to the last byte of the answer.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};
    // The service answers a digit or a short JSON object; an answer larger than
    // this is cut off rather than read into memory.
    qint64 maxResponseBytes = 64 * 1024;
    // Beyond this many waiting events the oldest are dropped, so a host that
    // stays unreachable costs bounded memory.
    qsizetype maxQueueSize = 500;
    qsizetype batchSize = 50;
    // Where finish() keeps what it could not send, and where a new client picks
    // it up; empty: nowhere.
    QString queueFile = defaultQueueFile();
    // How long finish() waits for the queue to be sent.
    std::chrono::milliseconds finishTimeout{std::chrono::seconds(2)};
};

// One analytics client. Lives on the thread that made it; every call comes from
// that thread and none of them blocks.
class MixpanelInstance : public QObject {
    Q_OBJECT
public:
    // With an empty token events are recorded but never sent. A positive flush
    // interval (seconds) flushes the queue that often. The queue starts with the
    // events an earlier run left in the queue file.
    MixpanelInstance(QString token, double flushInterval, Options options = Options());
    ~MixpanelInstance() override;

    // Queues one event. A pending time() of the same name adds "$duration".
    void track(const QString& event, const std::optional<Properties>& properties = std::nullopt);
    // Starts timing the next event of this name.
    void time(const QString& event);
    // Sends what is queued, one batch per request. Events whose request fails
    // stay queued for the next flush; events the service refuses are dropped.
    // With an API host that is not an http(s) address nothing is sent (the first
    // time, that is logged as an error) and the events stay queued.
    void flush();
    // For the end of the process: flushes and waits, at most the finish timeout,
    // until the queue is sent or a request fails; then, with a token, keeps what
    // is left in the queue file (and removes the file when nothing is left). True
    // when everything was sent.
    bool finish();

    [[nodiscard]] QList<QJsonObject> queuedEvents() const { return m_queue; }
    [[nodiscard]] const QString& distinctId() const { return m_distinctId; }
    [[nodiscard]] const Options& options() const { return m_options; }

Q_SIGNALS:
    // After every request: whether the service took the batch.
    void flushFinished(bool sent);

private:
    void send();
    void finished(QNetworkReply* reply, Network::BoundedReply* bounds, const QStringList& insertIds);
    void restoreQueue();
    void saveQueue() const;

    QString m_token;
    Options m_options;
    QString m_distinctId;
    QList<QJsonObject> m_queue;
    QHash<QString, double> m_timedEvents; // event -> start, seconds since 2001
    std::unique_ptr<QNetworkAccessManager> m_network;
    QTimer m_flushTimer;
    bool m_inFlight = false;
    bool m_toldUnusableHost = false;
};

// The process's main instance.
class Mixpanel {
public:
    // Makes a new main instance, replacing any earlier one.
    static MixpanelInstance* initialize(const QString& token, double flushInterval,
                                        Options options = Options());
    // The main instance, or null before initialize().
    [[nodiscard]] static MixpanelInstance* mainInstance();
    // finish() of the main instance, when there is one.
    static void finish();
};

} // namespace Analytics
