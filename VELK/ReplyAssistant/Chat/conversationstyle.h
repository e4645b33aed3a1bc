#pragma once

#include "message.h"

#include <QList>
#include <QObject>
#include <QString>

// The tones in which the reply assistant drafts: each has a label for the style
// picker and a closing sentence that ends its system prompt.
namespace ConversationStyles {
Q_NAMESPACE

enum class ConversationStyle { friendly, professional, concise };
Q_ENUM_NS(ConversationStyle)

} // namespace ConversationStyles

using ConversationStyles::ConversationStyle;

// Every style, in declaration order (the picker's order).
[[nodiscard]] QList<ConversationStyle> allConversationStyles();

// The label in the style picker: "Friendly", "Professional", "Concise".
[[nodiscard]] QString label(ConversationStyle style);

// The style written out as text: its case name.
[[nodiscard]] QString caseName(ConversationStyle style);

// The full system prompt: the shared body directly followed by the style's sentence.
[[nodiscard]] QString systemPrompt(ConversationStyle style);

// Turns a request for several options into a request for one; appended to a
// system prompt as it stands.
[[nodiscard]] QString singleReplyInstruction();

// A longer prompt with a worked example per style.
[[nodiscard]] QString makeDraftReplyPrompt(const QList<Message>& messages, ConversationStyle style);
