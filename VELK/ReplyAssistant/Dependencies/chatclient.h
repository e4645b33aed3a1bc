#pragma once

#include "aireplyoption.h"
#include "chat.h"
#include "conversationstyle.h"
#include "dependencies.h"
#include "message.h"

#include <QCoroTask>
#include <QList>

#include <concepts>
#include <functional>

// The three operations of a drafting service.
using SendMessageOperation =
    std::function<QCoro::Task<OpenAI::ChatResult>(OpenAI::ChatMessage, OpenAI::ChatMessage)>;
using GenerateReplyOptionsOperation =
    std::function<QCoro::Task<QList<AIReplyOption>>(QList<Message>, ConversationStyle)>;
using GenerateNewReplyOperation =
    std::function<QCoro::Task<AIReplyOption>(QList<Message>, ConversationStyle)>;

// What a drafting service offers: its three operations, each a read-only
// property whose value is called.
template <typename Client>
concept ChatClientProtocol = requires(const Client& client) {
    { client.sendMessage } -> std::convertible_to<SendMessageOperation>;
    { client.generateReplyOptions } -> std::convertible_to<GenerateReplyOptionsOperation>;
    { client.generateNewReply } -> std::convertible_to<GenerateNewReplyOperation>;
};

// The reply assistant's drafting service: turns one sender's waiting messages
// and a style into reply options through the chat-completions service.
struct ChatClient {
    // Sends the two messages as they are and answers the chat result.
    SendMessageOperation sendMessage;
    // The style's system prompt, then one user message per message, in order.
    GenerateReplyOptionsOperation generateReplyOptions;
    // As generateReplyOptions, asking for a single option.
    GenerateNewReplyOperation generateNewReply;

    // Each operation reads the openaiClient registry value when it runs.
    static ChatClient live();
    // Fixed options; nothing is sent.
    static ChatClient test();

    // The options of the first choice's assistant text. Throws DomainError
    // ("ChatClient", 1, "Invalid response format") when there is no such text,
    // and the decoder's DecodingError when the text is not ReplyOptions JSON.
    static QList<AIReplyOption> parseReplyOptions(const OpenAI::ChatResult& result);
    // As parseReplyOptions for one option at the top level (code 2).
    static AIReplyOption parseReplyOption(const OpenAI::ChatResult& result);
};

static_assert(ChatClientProtocol<ChatClient>);

struct ChatClientKey {
    using Value = ChatClient;
    static constexpr const char* name = "chatClient";
    static Value liveValue() { return ChatClient::live(); }
    static Value testValue() { return ChatClient::test(); }
};
