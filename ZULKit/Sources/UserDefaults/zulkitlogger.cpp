#include "zulkitlogger.h"

namespace ZULKitLog {

Logger makeLogger(const QString& category) {
    return Logger(QString::fromLatin1(subsystem), category);
}

} // namespace ZULKitLog
