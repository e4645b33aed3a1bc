/*
 * Serves canned reply drafts for POST requests to /v1/chat/completions on the loopback interface,
 * so a client can get plausible drafts without a real service. The constructor registers the one
 * route. Each request body goes first to the optional recorder, then to the static answer, whose
 * status and JSON body become the HTTP response. answer reads the messages, picks three drafts by
 * keyword and adjusts their tone from the system prompt, then returns them as compact JSON text
 * inside a single assistant choice. listen must succeed before baseURL names a real port.
 */
#include "fakechatservice.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// One option: a short label for the action and the text to send; answer emits both fields for each
// option.
struct Draft {
    QString action;
    QString reply;
};

// Builds the nested error object that answer returns with status 400; the type is the same for
// every error.
QJsonObject errorBody(const QString& message) {
    return QJsonObject{{QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("message"), message},
                                    {QStringLiteral("type"), QStringLiteral("invalid_request_error")}}}};
}

// The pattern is a case-insensitive regular expression that may match anywhere in the text, so
// "meet" also matches "Meeting".
bool mentions(const QString& text, const QString& pattern) {
    return text.contains(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
}

// Three replies to the last message, in the tone the system prompt asks for.
QList<Draft> drafts(const QString& lastMessage, const QString& systemPrompt) {
    // Both tone flags may be set at once; professional is then applied first and concise cuts its
    // result.
    const bool concise = mentions(systemPrompt, QStringLiteral("concise|brief|short"));
    const bool professional = mentions(systemPrompt, QStringLiteral("professional|formal"));

    QList<Draft> result;
    // The branch order decides the kind of draft: "Dinner on Friday?" has both an invitation word
    // and a '?', and takes the invitation drafts. An empty lastMessage, with no user message,
    // falls through to the last branch.
    if (mentions(lastMessage, QStringLiteral("dinner|lunch|coffee|drink|brunch|meet|tonight|weekend"))) {
        result = {
            {QStringLiteral("Accept"), QStringLiteral("I'd love to! Does 7 work for you?")},
            {QStringLiteral("Suggest another time"),
             QStringLiteral("This week is packed for me. How about next Tuesday?")},
            {QStringLiteral("Decline"), QStringLiteral("I can't make it this time, but thanks for asking!")}};
    } else if (mentions(lastMessage, QStringLiteral("thank|thanks|appreciate"))) {
        result = {
            {QStringLiteral("You're welcome"), QStringLiteral("Anytime! Glad I could help.")},
            {QStringLiteral("Keep in touch"), QStringLiteral("Happy to! Let me know how it goes.")},
            {QStringLiteral("Return the favour"), QStringLiteral("Of course. You'd do the same for me.")}};
    } else if (lastMessage.contains(QLatin1Char('?'))) {
        result = {{QStringLiteral("Answer yes"), QStringLiteral("Yes, that works for me.")},
                  {QStringLiteral("Answer later"),
                   QStringLiteral("Good question. Let me check and get back to you today.")},
                  {QStringLiteral("Answer no"), QStringLiteral("Unfortunately not, sorry about that.")}};
    } else {
        result = {{QStringLiteral("Acknowledge"), QStringLiteral("Thanks for letting me know!")},
                  {QStringLiteral("Follow up"),
                   QStringLiteral("Sorry for the slow reply. Can we talk later today?")},
                  {QStringLiteral("React"), QStringLiteral("Ha, love it. Tell me more when we catch up.")}};
    }
    if (professional) {
        for (Draft& draft : result)
            draft.reply =
                QStringLiteral("Hello, ") + draft.reply.replace(QStringLiteral("!"), QStringLiteral("."));
    }
    if (concise) {
        for (Draft& draft : result) {
            const qsizetype end = draft.reply.indexOf(QRegularExpression(QStringLiteral("[.!?]")));
            // A reply with no such punctuation (-1), or one starting with it (0), is left whole.
            if (end > 0)
                draft.reply = draft.reply.left(end + 1);
        }
    }
    // Every branch yields exactly three drafts, which answer relies on when it reads first().
    return result;
}

} // namespace

FakeChatService::FakeChatService(QObject* parent)
    : QObject(parent), m_server(std::make_unique<QHttpServer>()) {
    // Only POST on this path reaches the lambda, and no authorization header is checked.
    m_server->route(QStringLiteral("/v1/chat/completions"), QHttpServerRequest::Method::Post,
                    [this](const QHttpServerRequest& request) {
                        // The recorder sees the raw body before parsing, including bodies that end
                        // in a 400.
                        if (m_recorder)
                            m_recorder(request.body());
                        const Answer result = answer(request.body());
                        // answer only produces 200 or 400, so the cast to StatusCode always names
                        // a real status.
                        return QHttpServerResponse(
                            result.body, static_cast<QHttpServerResponse::StatusCode>(result.status));
                    });
}

FakeChatService::~FakeChatService() = default;

bool FakeChatService::listen(quint16 port) {
    // QHttpServer::listen returns the bound port, so a request for port 0 yields the port the
    // system chose, and 0 means the bind failed.
    const quint16 bound = m_server->listen(QHostAddress::LocalHost, port);
    if (bound == 0)
        return false;
    // m_port stays 0 until a successful listen, so baseURL before then names port 0.
    m_port = bound;
    return true;
}

QUrl FakeChatService::baseURL() const {
    // A client that appends "/chat/completions" to this base reaches the registered route.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port));
}

// Static and free of server state, so it can be called without listening, as the tests do.
FakeChatService::Answer FakeChatService::answer(const QByteArray& requestBody) {
    const QJsonDocument document = QJsonDocument::fromJson(requestBody);
    if (!document.isObject())
        return {400, errorBody(QStringLiteral("The body is not a JSON object."))};
    // A missing or non-array "messages" value turns into an empty array and is refused below.
    const QJsonArray messages = document.object().value(QStringLiteral("messages")).toArray();
    if (messages.isEmpty())
        return {400, errorBody(QStringLiteral("No messages were given."))};

    QString systemPrompt;
    QString lastMessage;
    // Entries that are not objects have no role and are skipped. System contents are joined
    // without a separator, each later user message replaces the earlier one, and other roles are
    // ignored.
    for (const QJsonValue& value : messages) {
        const QJsonObject message = value.toObject();
        const QString role = message.value(QStringLiteral("role")).toString();
        if (role == QLatin1String("system"))
            systemPrompt += message.value(QStringLiteral("content")).toString();
        else if (role == QLatin1String("user"))
            lastMessage = message.value(QStringLiteral("content")).toString();
    }

    // Reading first() below is sound because drafts always returns three options.
    const QList<Draft> options = drafts(lastMessage, systemPrompt);
    QJsonArray actions;
    for (const Draft& draft : options)
        actions.append(
            QJsonObject{{QStringLiteral("action"), draft.action}, {QStringLiteral("reply"), draft.reply}});
    // One object answers both kinds of request: a list of options, and a single one.
    const QJsonObject content{{QStringLiteral("actions"), actions},
                              {QStringLiteral("action"), options.first().action},
                              {QStringLiteral("reply"), options.first().reply}};

    // The id is fixed, created is the current Unix time in seconds, and the model is echoed from
    // the request (empty when absent). The message content is a string holding the compact JSON of
    // the actions plus the first action and reply at top level.
    const QJsonObject completion{
        {QStringLiteral("id"), QStringLiteral("chatcmpl-local")},
        {QStringLiteral("object"), QStringLiteral("chat.completion")},
        {QStringLiteral("created"), QDateTime::currentSecsSinceEpoch()},
        {QStringLiteral("model"), document.object().value(QStringLiteral("model")).toString()},
        {QStringLiteral("choices"),
         QJsonArray{QJsonObject{
             {QStringLiteral("index"), 0},
             {QStringLiteral("message"),
              QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                          {QStringLiteral("content"),
                           QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}}},
             {QStringLiteral("finish_reason"), QStringLiteral("stop")}}}}};
    return {200, completion};
}
