/*
 * Builds the live and test drafting services from free coroutines, and turns chat results into
 * reply options. A live request goes through send, which fetches the registered AI client when it
 * runs and asks for a JSON-object response. The style's system prompt goes first, then each
 * message's body as its own user message. The parsers read the first choice's assistant text and
 * decode it, throwing when the shape is wrong. The test operations answer fixed options and send
 * nothing.
 */
#include "chatclient.h"

#include "coding.h"
#include "domainerror.h"
#include "openaiclient.h"

namespace {

// The text the model answered with, or the "ChatClient" error of the given code.
QString assistantText(const OpenAI::ChatResult& result, int code) {
    // Only the first choice is read. An empty list, a role other than assistant, and absent
    // content all give the same error; the code tells the callers apart.
    if (result.choices.isEmpty() || result.choices.first().message.role != OpenAI::Role::assistant ||
        !result.choices.first().message.content)
        throw DomainError(QStringLiteral("ChatClient"), code, QStringLiteral("Invalid response format"));
    return *result.choices.first().message.content;
}

QList<OpenAI::ChatMessage> requestMessages(const QString& systemText, const QList<Message>& messages) {
    QList<OpenAI::ChatMessage> list{OpenAI::ChatMessage::system(systemText)};
    // Each message becomes a separate user turn, so two messages give three entries: system, user,
    // user.
    for (const Message& message : messages)
        list.append(OpenAI::ChatMessage::user(message.attributedBody));
    return list;
}

QCoro::Task<OpenAI::ChatResult> send(QList<OpenAI::ChatMessage> messages) {
    // Held by the frame for the length of the request.
    const std::shared_ptr<AIClientProtocol> client = Dependencies::get<OpenAIClientKey>();
    // Temporaries are kept out of co_await expressions: GCC 12 mishandles their lifetime there.
    QCoro::Task<OpenAI::ChatResult> request =
        client->sendMessage(std::move(messages), OpenAI::ResponseFormat::jsonObject());
    co_return co_await std::move(request);
}

// The two messages are sent as they stand, in this order, with the same JSON-object response
// format as the drafting calls.
QCoro::Task<OpenAI::ChatResult> liveSendMessage(OpenAI::ChatMessage first, OpenAI::ChatMessage second) {
    QList<OpenAI::ChatMessage> messages{std::move(first), std::move(second)};
    QCoro::Task<OpenAI::ChatResult> request = send(std::move(messages));
    co_return co_await std::move(request);
}

QCoro::Task<QList<AIReplyOption>> liveGenerateReplyOptions(QList<Message> messages, ConversationStyle style) {
    QCoro::Task<OpenAI::ChatResult> request = send(requestMessages(systemPrompt(style), messages));
    const OpenAI::ChatResult result = co_await std::move(request);
    co_return ChatClient::parseReplyOptions(result);
}

QCoro::Task<AIReplyOption> liveGenerateNewReply(QList<Message> messages, ConversationStyle style) {
    QCoro::Task<OpenAI::ChatResult> request =
        send(requestMessages(systemPrompt(style) + singleReplyInstruction(), messages));
    const OpenAI::ChatResult result = co_await std::move(request);
    co_return ChatClient::parseReplyOption(result);
}

QCoro::Task<OpenAI::ChatResult> testSendMessage(OpenAI::ChatMessage, OpenAI::ChatMessage) {
    // qFatal ends the process, so the co_return only satisfies the coroutine's return type.
    qFatal("This should not be called in this test");
    co_return OpenAI::ChatResult{};
}

QCoro::Task<QList<AIReplyOption>> testGenerateReplyOptions(QList<Message>, ConversationStyle) {
    // These options carry no content, so each one's content equals its reply. Each one also gets a
    // new identifier, so the lists from two calls never compare equal.
    co_return QList<AIReplyOption>{
        {QStringLiteral("Positive response"),
         QStringLiteral("Hi there! I'm doing great, thanks for asking. How about you?")},
        {QStringLiteral("Neutral response"),
         QStringLiteral("Hello! I'm good, thanks. How's your day going so far?")},
        {QStringLiteral("Enthusiastic response"),
         QStringLiteral("Hey! I'm fantastic, thanks for checking in. What's new with you?")},
    };
}

QCoro::Task<AIReplyOption> testGenerateNewReply(QList<Message>, ConversationStyle) {
    co_return AIReplyOption(QStringLiteral("New reply"),
                            QStringLiteral("Here's a new reply option based on the conversation."));
}

} // namespace

ChatClient ChatClient::live() {
    // Pointers to the namespace's coroutines fill the three std::function members in their
    // declared order.
    return {&liveSendMessage, &liveGenerateReplyOptions, &liveGenerateNewReply};
}

ChatClient ChatClient::test() {
    return {&testSendMessage, &testGenerateReplyOptions, &testGenerateNewReply};
}

QList<AIReplyOption> ChatClient::parseReplyOptions(const OpenAI::ChatResult& result) {
    const QByteArray json = assistantText(result, 1).toUtf8();
    // The text is converted to UTF-8 bytes before parsing. Only the actions list is kept, and any
    // other key of the answer is dropped.
    return ReplyOptions::decode(coding::parseObject(json)).actions;
}

AIReplyOption ChatClient::parseReplyOption(const OpenAI::ChatResult& result) {
    const QByteArray json = assistantText(result, 2).toUtf8();
    return AIReplyOption::decode(coding::parseObject(json));
}
