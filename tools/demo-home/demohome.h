#pragma once

#include "date.h"

#include <QSize>
#include <QString>

#include <optional>
#include <stdexcept>

// A home folder for trying VELK out: Library/Messages/chat.db with conversations
// dated relative to now, an address book of vCards (some with photos) in
// .local/share/contacts, and the files the Full Disk Access probe opens.
//
// Twelve people are waiting for an answer, ten of them within the last two days;
// a group chat, answered conversations, a sender whose handle holds "chat", a
// sender without a card and an old conversation are there and must not show.
namespace DemoHome {

// A large history beside the demo's own conversations, for trying VELK on a home like
// a heavy user's: `chats` one-to-one conversations with `messages` messages in all,
// spread over the last 400 days with more of them recently. `waitingSenders` of the
// conversations end with `waitingMessages` messages from the other person within the
// last two days (at least one each); of the others, two in three end with the user's
// answer and one in three with the other person writing more than a week ago. Every
// generated sender has a card; the first `photos` waiting senders' cards carry a JPEG
// photo of `photoSize` pixels. Generated senders are "+1 <area> 555 <four digits>".
struct LargeHistory {
    static constexpr int maximumChats = 100000;

    qint64 messages = 0;
    int chats = 0;
    int waitingSenders = 0;
    qint64 waitingMessages = 0;
    int photos = 0;
    QSize photoSize{4032, 3024}; // 12 megapixels, what phones export

    // The defaults for what was left at zero: a conversation per hundred messages
    // (and at least one per waiting sender), one waiting sender in six conversations,
    // three waiting messages each. Throws Error when the numbers cannot go together.
    [[nodiscard]] LargeHistory completed() const;
};

struct Options {
    // Without the grants the Full Disk Access files and the address-book folder are
    // left out, so the application shows its permission screen.
    bool grants = true;
    // "Now" for the dates of the messages.
    Date now = Date::now();
    // Added to the demo's conversations and address book when present.
    std::optional<LargeHistory> large;
};

// Why a home could not be written.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file that marks a folder as written by this generator.
inline constexpr const char* markerFileName = ".velk-demo-home";

// Writes the demo home into `folder`, creating it when needed. A folder that
// already holds other files is only written when an earlier run made it (it holds
// the marker); then the files of that run are replaced. Throws Error.
void write(const QString& folder, const Options& options = {});

} // namespace DemoHome
