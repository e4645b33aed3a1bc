/*
 * Tests PermissionChecker's full disk access probe, which opens a fixed list of protected files
 * read-only, one after another, through an injectable pair of open and close functions.
 * ScriptedCalls provides that pair: it answers each open from a list of outcomes and records every
 * path, flag and closed descriptor. The data-driven test shows the rules. The first file that
 * opens means authorized and is closed again. The first EPERM or EACCES means denied. Any other
 * error moves on to the next file, and running out of files means notDetermined. Each decision
 * writes one log line. A second test runs the probe over the real C library on files it lays out
 * under a scoped home folder.
 */
#include "logger.h"
#include "permissionchecker.h"
#include "testsupport.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>

namespace {

// What open(2) does for each probed file, in probe order: 0 opens, otherwise the errno.
using Outcomes = QList<int>;
// Zero can mark success because errno values are never zero.
constexpr int opens = 0;

// The lists are filled in call order, so a test can compare them directly with the expected prefix
// of the probed paths.
struct ScriptedCalls {
    Outcomes outcomes;
    QStringList tried;
    QList<int> flags;
    QList<int> closed;

    // The lambdas capture this, so the returned FileCalls must not be used after this
    // ScriptedCalls is gone.
    FileCalls calls() {
        return {[this](const char* path, int openFlags) {
                    tried.append(QString::fromUtf8(path));
                    flags.append(openFlags);
                    // Probes beyond the end of the script count as missing files (ENOENT); for
                    // example, an empty script makes every probe skip.
                    const int outcome = outcomes.value(tried.size() - 1, ENOENT);
                    if (outcome == opens)
                        return 100 + int(tried.size());
                    // Like open(2), a failure reports -1 and leaves the reason in errno.
                    errno = outcome;
                    return -1;
                },
                [this](int descriptor) {
                    closed.append(descriptor);
                    // A failing close must not change the answer.
                    errno = EIO;
                    return -1;
                }};
    }
};

} // namespace

class PermissionCheckerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // All three home paths move with the scoped home, while the Time Machine file is always taken
    // from the system Library.
    void probedPathsFollowTheHomeFolder() {
        TestSupport::ScopedHome home;
        QCOMPARE(PermissionChecker::probedPaths(),
                 QStringList({home.path() + "/Library/Safari/CloudTabs.db",
                              home.path() + "/Library/Safari/Bookmarks.plist",
                              home.path() + "/Library/Application Support/com.apple.TCC/TCC.db",
                              "/Library/Preferences/com.apple.TimeMachine.plist"}));
    }

    // Each row gives the scripted outcomes, the expected status, how many files are tried before
    // the answer is settled, and the single expected info or error log line (an empty string means
    // none).
    void firstDecidingFileWins_data() {
        QTest::addColumn<Outcomes>("outcomes");
        QTest::addColumn<FullDiskAccessStatus>("expected");
        QTest::addColumn<int>("triedCount");
        QTest::addColumn<QString>("infoLine");
        QTest::addColumn<QString>("errorLine");

        const QString granted = QStringLiteral("✅ Authorized FDA");
        const QString refused = QStringLiteral("❌ Denied Full Disk Access");
        QTest::newRow("first opens") << Outcomes{opens, opens, opens, opens}
                                     << FullDiskAccessStatus::authorized << 1 << granted << QString();
        QTest::newRow("first missing, second opens")
            << Outcomes{ENOENT, opens, opens, opens} << FullDiskAccessStatus::authorized << 2 << granted
            << QString();
        // The order of the files decides the result: an EPERM on the first file stops the probe
        // before a later file could open.
        QTest::newRow("EPERM on the first beats a later file that opens")
            << Outcomes{EPERM, opens, opens, opens} << FullDiskAccessStatus::denied << 1 << QString()
            << refused;
        QTest::newRow("EACCES after skipped files")
            << Outcomes{ENOENT, ENOTDIR, EACCES, opens} << FullDiskAccessStatus::denied << 3 << QString()
            << refused;
        // EIO neither grants nor denies, so the probe goes on to the fourth file, which opens and
        // decides authorized.
        QTest::newRow("other errors move on to the Time Machine file")
            << Outcomes{ENOENT, ENOTDIR, EIO, opens} << FullDiskAccessStatus::authorized << 4 << granted
            << QString();
        QTest::newRow("refused only at the last file")
            << Outcomes{ENOENT, ELOOP, ENAMETOOLONG, EPERM} << FullDiskAccessStatus::denied << 4 << QString()
            << refused;
        // When every file is missing, the probe reaches no decision and writes nothing to the log.
        QTest::newRow("none exists") << Outcomes{ENOENT, ENOENT, ENOENT, ENOENT}
                                     << FullDiskAccessStatus::notDetermined << 4 << QString() << QString();
    }
    void firstDecidingFileWins() {
        QFETCH(Outcomes, outcomes);
        QFETCH(FullDiskAccessStatus, expected);
        QFETCH(int, triedCount);
        QFETCH(QString, infoLine);
        QFETCH(QString, errorLine);

        TestSupport::ScopedHome home;
        LogCapture log;
        ScriptedCalls script{outcomes, {}, {}, {}};

        QCOMPARE(PermissionChecker::checkFullDiskAccess(script.calls()), expected);

        // Matching a prefix of probedPaths shows that the files are tried in list order and that
        // probing stops at the deciding file.
        QCOMPARE(script.tried, PermissionChecker::probedPaths().mid(0, triedCount));
        QCOMPARE(script.flags, QList<int>(triedCount, O_RDONLY));
        // Only the descriptor that opened is closed: in the row "first missing, second opens",
        // triedCount is 2, so the closed list is {102}.
        QCOMPARE(script.closed,
                 expected == FullDiskAccessStatus::authorized ? QList<int>{100 + triedCount} : QList<int>{});
        QStringList expectedLines;
        QList<LogLevel> expectedLevels;
        if (!infoLine.isEmpty()) {
            expectedLines << infoLine;
            expectedLevels << LogLevel::Info;
        }
        if (!errorLine.isEmpty()) {
            expectedLines << errorLine;
            expectedLevels << LogLevel::Error;
        }
        // The texts are compared first, so the loop below runs over exactly as many entries as
        // there are expected levels.
        const QList<LogEntry> entries = log.entries(QStringLiteral("PermissionChecker"));
        QCOMPARE(log.texts(QStringLiteral("PermissionChecker")), expectedLines);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].level, expectedLevels[i]);
            QCOMPARE(entries[i].subsystem, QStringLiteral("com.kelvo.zulkit"));
        }
    }

    // The same probe over the real C library calls, on files the test lays out.
    void realFiles() {
        // The last probed path is absolute and lies outside the scoped home, so a real file there
        // would decide the result before the files this test creates.
        if (QFile::exists(PermissionChecker::probedPaths().last()))
            QSKIP("this machine has a Time Machine preferences file");
        TestSupport::ScopedHome home;
        // With an empty home, every probe fails with a missing-file error.
        QCOMPARE(PermissionChecker::checkFullDiskAccess(), FullDiskAccessStatus::notDetermined);

        // An empty Bookmarks.plist is enough: CloudTabs.db is still missing, so the second probe
        // opens and decides authorized.
        home.makePath(QStringLiteral("Library/Safari"));
        QFile bookmarks(home.filePath(QStringLiteral("Library/Safari/Bookmarks.plist")));
        QVERIFY(bookmarks.open(QIODevice::WriteOnly));
        bookmarks.close();
        QCOMPARE(PermissionChecker::checkFullDiskAccess(), FullDiskAccessStatus::authorized);
    }

    // The text form is the enumerator's name and can be joined into log text.
    void textualFormIsTheCaseName() {
        QCOMPARE(toQString(FullDiskAccessStatus::notDetermined), QStringLiteral("notDetermined"));
        QCOMPARE("fullDiskAccess: " + toQString(FullDiskAccessStatus::authorized),
                 QStringLiteral("fullDiskAccess: authorized"));
    }
};

VELK_TEST_MAIN(PermissionCheckerTest)
#include "tst_permissionchecker.moc"
