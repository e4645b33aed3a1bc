/*
 * Builds the text sent to the chat service for each conversation style, plus the names the picker
 * and the log use. systemPrompt joins the shared instructions with a per-style closing sentence.
 * makeDraftReplyPrompt lists the received messages and appends a per-style worked example. Each
 * per-style switch covers all three enumerators, so the empty fallbacks are reached only for a
 * value outside the enum.
 */
#include "conversationstyle.h"

#include <QMetaEnum>
#include <QStringList>

namespace {

// The instructions every style shares. It ends with the closing brace of the
// second example; the style's sentence follows it directly.
const char* const sharedBody =
    R"text(You are an AI assistant designed to generate personalized auto-replies on behalf of the user. Your task is to create 0-3 reply options that sound authentic and match the user's communication style.

Guidelines:
1. Adapt your responses to match the user's tone, vocabulary, and communication style.
2. Consider the context of the incoming message and the relationship with the sender.
3. If specific details are unknown, keep the response general or suggest following up personally.
4. Provide 0-3 reply options, depending on the complexity of the situation. Use as few as possible, don't be too verbose.

IMPORTANT: Your response must be in the following action-reply JSON format:
{
    "actions": [
        {
            "action": "Brief action description",
            "reply": "Corresponding reply message"
        },
        // ... (0-2 more maximum action-reply pairs)
    ]
}

Example:
For the message "Hey, want to grab coffee this weekend?", your response could be:
{
    "actions": [
        {
            "action": "Accept enthusiastically",
            "reply": "Ya sure, how's Saturday afternoon work for you?"
        },
        {
            "action": "Suggest alternative",
            "reply": "This wknd's a bit packed, but let's do next week. Tuesday after work?"
        }
    ]
})text";

// Worked examples of makeDraftReplyPrompt. The friendly one keeps the blank at
// the end of its first reply on purpose.
const char* const friendlyExample = R"text(Message: "How was Pelan?"
{
    "actions": [
        {
            "action": "Amazing",
            "reply": "actually dope, really got a long with him. good vibes "
        },
        {
            "action": "Weird but chill",
            "reply": "weird, but in a good way. like, he's chill af"
        },
        {
            "action": "Not the vibe",
            "reply": "did not vibe, he talked the whole time. actually pretty annoying"
        }
    ]
}

TONE: Note that you should becasual, brief and use texting style, all replies should be lowercase. no emojis.)text";

// Same message and JSON shape as the friendly example; only the action labels, the replies and the
// closing TONE line differ.
const char* const professionalExample = R"text(Message: "How was Pelan?"
{
    "actions": [
        {
            "action": "Positive and professional",
            "reply": "Pelan was quite impressive, we had a productive discussion."
        },
        {
            "action": "Neutral",
            "reply": "Pelan was okay, we covered the necessary topics."
        },
        {
            "action": "Negative",
            "reply": "Unfortunately, Pelan was not very cooperative during our meeting."
        }
    ]
}

TONE: Note that you should be formal. Use proper punctuation and em dashes.)text";

// Its replies run one to three words, as its TONE line asks.
const char* const conciseExample = R"text(Message: "How was Pelan?"
{
    "actions": [
        {
            "action": "Positive and concise",
            "reply": "Great, enjoyed."
        },
        {
            "action": "Neutral",
            "reply": "Fine."
        },
        {
            "action": "Negative",
            "reply": "Not great, annoying."
        }
    ]
}

TONE: Note that you should be concise, one or a few words. Responses should be extremely short and to the point. Use proper punctuation and em dashes.)text";

// Appended by systemPrompt straight after the shared body's closing brace, with no leading space
// or newline.
const char* closingSentence(ConversationStyle style) {
    switch (style) {
    case ConversationStyle::friendly:
        return "Generate friendly and casual responses, lowercase responses. Add warmth to the messages.";
    case ConversationStyle::professional:
        return "Create professional and respectful responses. Focus on clarity and efficiency in the "
               "communication.";
    case ConversationStyle::concise:
        return "Generate the shortest, most brief and to-the-point responses. Provide only essential "
               "information "
               "without unnecessary details.";
    }
    // Reached only for a value outside the three enumerators; the prompt then ends at the shared
    // body.
    return "";
}

const char* exampleResponse(ConversationStyle style) {
    switch (style) {
    case ConversationStyle::friendly:
        return friendlyExample;
    case ConversationStyle::professional:
        return professionalExample;
    case ConversationStyle::concise:
        return conciseExample;
    }
    return "";
}

} // namespace

// The order sets the picker's segment indices: ChatViewState maps a chosen index back through this
// list, so index 1 is professional.
QList<ConversationStyle> allConversationStyles() {
    return {ConversationStyle::friendly, ConversationStyle::professional, ConversationStyle::concise};
}

QString label(ConversationStyle style) {
    switch (style) {
    case ConversationStyle::friendly:
        return QStringLiteral("Friendly");
    case ConversationStyle::professional:
        return QStringLiteral("Professional");
    case ConversationStyle::concise:
        return QStringLiteral("Concise");
    }
    return {};
}

// Reads the key from the meta-enum that Q_ENUM_NS registers, so professional gives "professional";
// a value outside the enum has no key and gives an empty string.
QString caseName(ConversationStyle style) {
    return QString::fromLatin1(QMetaEnum::fromType<ConversationStyle>().valueToKey(int(style)));
}

// For friendly, the text ends "...}Generate friendly and casual responses, ..." with nothing
// between the brace and the sentence.
QString systemPrompt(ConversationStyle style) {
    return QString::fromUtf8(sharedBody) + QString::fromUtf8(closingSentence(style));
}

// The leading newline puts it on its own line when appended after systemPrompt's closing sentence.
QString singleReplyInstruction() {
    return QStringLiteral("\nGenerate a single new reply option.");
}

// Uses only each message's attributedBody. Example: "hi" and "you up?" give the header line, then
// "hi" and "you up?" on separate lines, a blank line, "Example response:" and the style's example.
// An empty list leaves only empty lines between the header and "Example response:".
QString makeDraftReplyPrompt(const QList<Message>& messages, ConversationStyle style) {
    QStringList texts;
    texts.reserve(messages.size());
    for (const Message& message : messages)
        texts.append(message.attributedBody);
    return QStringLiteral(
               "Draft a reply to the following message(s) that were just received by the user:\n") +
           texts.join(QLatin1Char('\n')) + QStringLiteral("\n\nExample response:\n") +
           QString::fromUtf8(exampleResponse(style));
}
