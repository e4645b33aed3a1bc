#pragma once

#include "date.h"

#include <QString>

#include <stdexcept>

// A home folder for trying VELK out: Library/Messages/chat.db with conversations
// dated relative to now, an address book of vCards (some with photos) in
// .local/share/contacts, and the files the Full Disk Access probe opens.
//
// Twelve people are waiting for an answer, ten of them within the last two days;
// a group chat, answered conversations, a sender whose handle holds "chat", a
// sender without a card and an old conversation are there and must not show.
namespace DemoHome {

struct Options {
    // Without the grants the Full Disk Access files and the address-book folder are
    // left out, so the application shows its permission screen.
    bool grants = true;
    // "Now" for the dates of the messages.
    Date now = Date::now();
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
