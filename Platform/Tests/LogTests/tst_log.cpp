/*
 * Checks logging, issue reporting and console output through capture objects: formatLogMessage
 * fills printf-style placeholders with text arguments, once in full and once with private ones
 * redacted, and Logger entries, reported issues and printed lines are read back from the captures
 * alive while they are made.
 */
#include "console.h"
#include "issuereporting.h"
#include "logger.h"
#include "testsupport.h"

class LogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("redacted");
        // A plain %s is private: the redacted text shows <private> in its place, while %{public}s
        // shows the argument.
        QTest::newRow("private string") << "🚫 Unable to open database: %s" << "🚫 Unable to open database: disk I/O error"
                                        << "🚫 Unable to open database: <private>";
        QTest::newRow("public string") << "%{public}s did change: %{public}s" << "disk I/O error did change: 42"
                                       << "disk I/O error did change: 42";
        // A %ld without a qualifier stays visible when redacted; %{private}ld hides it, and %%
        // prints a single percent sign. Each placeholder takes the next argument as text whatever
        // its letter.
        QTest::newRow("count") << "✅ Retrieved %ld results." << "✅ Retrieved disk I/O error results."
                               << "✅ Retrieved disk I/O error results.";
        QTest::newRow("percent") << "100%% and %{private}ld" << "100% and disk I/O error" << "100% and <private>";
    }
    void formats() {
        QFETCH(QString, format);
        QFETCH(QString, full);
        QFETCH(QString, redacted);
        const QByteArray fmt = format.toUtf8();
        const QList<LogArgument> arguments{QStringLiteral("disk I/O error"), QStringLiteral("42")};
        QCOMPARE(formatLogMessage(fmt.toStdString(), arguments, false), full);
        QCOMPARE(formatLogMessage(fmt.toStdString(), arguments, true), redacted);
    }

    void captureSeesEntries() {
        LogCapture capture;
        const Logger logger(QStringLiteral("com.kelvo.zul.mini"), QStringLiteral("GenericDBFetcher"));
        logger.debug("✅ Retrieved %ld results.", 3L);
        logger.error("🚫 Error preparing statement. %s", QStringLiteral("near \"SELEC\": syntax error"));
        // entries takes the category; each entry keeps the subsystem, the level, the full text and
        // the redacted text.
        const QList<LogEntry> entries = capture.entries(QStringLiteral("GenericDBFetcher"));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].subsystem, QStringLiteral("com.kelvo.zul.mini"));
        QCOMPARE(entries[0].level, LogLevel::Debug);
        QCOMPARE(entries[0].text, QStringLiteral("✅ Retrieved 3 results."));
        QCOMPARE(entries[1].level, LogLevel::Error);
        QCOMPARE(entries[1].text, QStringLiteral("🚫 Error preparing statement. near \"SELEC\": syntax error"));
        QCOMPARE(entries[1].redactedText, QStringLiteral("🚫 Error preparing statement. <private>"));
    }

    void capturesNestAndRestore() {
        const Logger logger(QStringLiteral("s"), QStringLiteral("c"));
        LogCapture outer;
        {
            // Only the innermost live capture receives entries: the outer one sees nothing of
            // "inner" and collects again once inner is gone.
            LogCapture inner;
            logger.info("inner");
            QCOMPARE(inner.texts("c"), QStringList{"inner"});
        }
        logger.info("outer");
        QCOMPARE(outer.texts("c"), QStringList{"outer"});
    }

    void issuesAndConsoleLinesAreObservable() {
        // reportIssue and printLine go to these captures, one string per call.
        IssueCapture issues;
        ConsoleCapture console;
        reportIssue(QStringLiteral("Unimplemented: 'MessagesFetcher.fetchAll'"));
        printLine(QStringLiteral("Setting up application"));
        QCOMPARE(issues.issues(), QStringList{"Unimplemented: 'MessagesFetcher.fetchAll'"});
        QCOMPARE(console.lines(), QStringList{"Setting up application"});
    }
};

VELK_TEST_MAIN(LogTest)
#include "tst_log.moc"
