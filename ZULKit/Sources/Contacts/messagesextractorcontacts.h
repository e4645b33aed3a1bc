#pragma once

#include <QCoroTask>
#include <QString>

// The Messages reader's look-up of a handle's display name in the address book,
// with its access request. They print their reasons on standard output and never
// fail.
namespace MessagesExtractorContacts {

// The contact's "given family" name for a phone number or e-mail address; the
// handle itself when access is refused, the look-up fails, nothing matches or the
// name is empty.
[[nodiscard]] QCoro::Task<QString> contactName(QString handle);

// Whether access to the address book is granted; false when the request fails.
[[nodiscard]] QCoro::Task<bool> requestContactAccess();

} // namespace MessagesExtractorContacts
