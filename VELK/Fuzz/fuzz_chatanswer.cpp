#include "chat.h"
#include "chatclient.h"
#include "coding.h"
#include "domainerror.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Options must survive the way they are kept: written out and read back alike.
void checkRoundTrip(const QList<AIReplyOption>& options) {
    for (const AIReplyOption& option : options) {
        const AIReplyOption again = AIReplyOption::decode(coding::parseObject(option.encodedJSON()));
        if (again.action != option.action || again.reply != option.reply || again.content != option.content)
            __builtin_trap();
    }
}

void readOptions(const OpenAI::ChatResult& result) {
    try {
        checkRoundTrip(ChatClient::parseReplyOptions(result));
    } catch (const DomainError&) {
    } catch (const DecodingError&) {
    }
    try {
        checkRoundTrip({ChatClient::parseReplyOption(result)});
    } catch (const DomainError&) {
    } catch (const DecodingError&) {
    }
}

} // namespace

// A chat-completions answer as the service sends it, decoded and read for reply
// options; and the same bytes as the model's own text, which is what the options
// are read from.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        readOptions(OpenAI::ChatResult::decode(body));
    } catch (const OpenAI::ServiceError&) {
    }

    OpenAI::ChatResult answer;
    answer.choices.append({0, {OpenAI::Role::assistant, QString::fromUtf8(body)}, QStringLiteral("stop")});
    readOptions(answer);
    return 0;
}
