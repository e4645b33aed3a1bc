/*
 * Pins the texts that ConversationStyle produces: the style order, labels and case names, the
 * three system prompts, the single-reply sentence and the draft prompt. Prompt checks combine the
 * length, a known start and ending, and a SHA-256 hex digest. Any changed character therefore
 * fails, while the cheaper checks still show where the text changed.
 */
#include "conversationstyle.h"
#include "testsupport.h"

#include <QCryptographicHash>

namespace {

// Only attributedBody is set, since that text is what the draft prompt joins.
Message message(const QString& text) {
    Message m;
    m.attributedBody = text;
    return m;
}

// Hex SHA-256 of the UTF-8 text, compared with the pinned digests.
QByteArray sha256(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// The first line of every draft prompt; the received messages follow it directly.
const QString draftHead =
    QStringLiteral("Draft a reply to the following message(s) that were just received by the user:\n");

} // namespace

class ConversationStyleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesAndLabels() {
        // The order of allConversationStyles is checked as well as its members. Labels are
        // capitalised and case names lowercase.
        QCOMPARE(allConversationStyles(),
                 (QList<ConversationStyle>{ConversationStyle::friendly, ConversationStyle::professional,
                                           ConversationStyle::concise}));
        QCOMPARE(label(ConversationStyle::friendly), QStringLiteral("Friendly"));
        QCOMPARE(label(ConversationStyle::professional), QStringLiteral("Professional"));
        QCOMPARE(label(ConversationStyle::concise), QStringLiteral("Concise"));
        QCOMPARE(caseName(ConversationStyle::professional), QStringLiteral("professional"));
    }

    // The digests pin every character of the texts the model is given.
    void systemPrompts_data() {
        QTest::addColumn<ConversationStyle>("style");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("friendly")
            << ConversationStyle::friendly << 1388
            << "}Generate friendly and casual responses, lowercase responses. Add warmth to the "
               "messages."
            << QByteArray("e1e16f6433635cad76e8bf396f6a70cc71c31527e734cefbf252c38597d9b1c3");
        QTest::newRow("professional")
            << ConversationStyle::professional << 1399
            << "}Create professional and respectful responses. Focus on clarity and "
               "efficiency in the communication."
            << QByteArray("a8271acba5763574339d5697257c9b94e8c8186bc4de932d7c5bad7cf5210c64");
        QTest::newRow("concise")
            << ConversationStyle::concise << 1425
            << "}Generate the shortest, most brief and to-the-point responses. Provide only "
               "essential information without unnecessary details."
            << QByteArray("a834ee6b8401d446c0312574cdeae33dd3fae0f74ef3f7b2aa3715037e282042");
    }
    void systemPrompts() {
        QFETCH(ConversationStyle, style);
        QFETCH(int, length);
        QFETCH(QString, ending);
        QFETCH(QByteArray, digest);
        const QString prompt = systemPrompt(style);
        QCOMPARE(prompt.size(), length);
        QVERIFY(prompt.endsWith(ending));
        // The ending starts at index 1299, the '}' closing the shared part. For friendly, 1388 −
        // 1299 = 89, the ending's length.
        QCOMPARE(prompt.indexOf(ending), 1299);
        QVERIFY(
            prompt.startsWith(QStringLiteral("You are an AI assistant designed to generate personalized")));
        // Neither tabs nor a blank before a line feed may appear in a system prompt.
        QVERIFY(!prompt.contains(QLatin1Char('\t')));
        QVERIFY(!prompt.contains(QStringLiteral(" \n")));
        QCOMPARE(sha256(prompt), digest);
    }

    void promptsShareTheirFirst1300Characters() {
        const QString friendly = systemPrompt(ConversationStyle::friendly);
        const QString professional = systemPrompt(ConversationStyle::professional);
        const QString concise = systemPrompt(ConversationStyle::concise);
        auto firstDifference = [](const QString& a, const QString& b) {
            // Counts the leading characters two strings share.
            qsizetype i = 0;
            while (i < a.size() && i < b.size() && a[i] == b[i])
                ++i;
            return i;
        };
        // The prompts agree through index 1299, so the first difference is at 1300.
        QCOMPARE(firstDifference(friendly, professional), 1300);
        QCOMPARE(firstDifference(professional, concise), 1300);
        // Two sentences start with "Generate "; they part after it.
        QCOMPARE(firstDifference(friendly, concise), 1309);
        QCOMPARE(friendly[1299], QLatin1Char('}'));
    }

    void singleReplySentence() {
        QCOMPARE(singleReplyInstruction(), QStringLiteral("\nGenerate a single new reply option."));
        // A line feed plus the 35-character sentence gives 36.
        QCOMPARE(singleReplyInstruction().size(), 36);
    }

    void draftPromptWithoutMessages_data() {
        QTest::addColumn<ConversationStyle>("style");
        QTest::addColumn<int>("exampleLength");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("friendly") << ConversationStyle::friendly << 572
                                  << QByteArray(
                                         "0b2968eb2f06fc20563093c7de1306687a682d72fab3470590947770755447b9");
        QTest::newRow("professional")
            << ConversationStyle::professional << 553
            << QByteArray("034d8fa2afa7a51edc86a0886b94d29b77d4fae84e990dbfc6272d304aeef6e5");
        QTest::newRow("concise") << ConversationStyle::concise << 491
                                 << QByteArray(
                                        "69479943abb38f9cd87f645048e8985a111f415e99d06c7667b3f19757812f27");
    }
    void draftPromptWithoutMessages() {
        QFETCH(ConversationStyle, style);
        QFETCH(int, exampleLength);
        QFETCH(QByteArray, digest);
        const QString prompt = makeDraftReplyPrompt({}, style);
        // With no messages the joined text is empty, so two line feeds follow the head at once;
        // exampleLength counts the rest, e.g. 572 for friendly.
        const QString head = draftHead + QStringLiteral("\n\nExample response:\n");
        QVERIFY(prompt.startsWith(head));
        QCOMPARE(prompt.size() - head.size(), exampleLength);
        QVERIFY(prompt.mid(head.size())
                    .startsWith(QStringLiteral("Message: \"How was Pelan?\"\n{\n    \"actions\"")));
        // The draft prompt ends on its example without a trailing line feed.
        QVERIFY(!prompt.endsWith(QLatin1Char('\n')));
        QCOMPARE(sha256(prompt), digest);
    }

    void friendlyExampleKeepsItsTrailingBlank() {
        // The blank sits inside the quoted example before its closing quote, and must be kept
        // there.
        QVERIFY(
            makeDraftReplyPrompt({}, ConversationStyle::friendly)
                .contains(QStringLiteral("\"actually dope, really got a long with him. good vibes \"\n")));
    }

    void draftPromptJoinsMessageTextsUnchanged() {
        const QString prompt =
            makeDraftReplyPrompt({message(QStringLiteral("first")), message(QStringLiteral("two\nlines")),
                                  message(QStringLiteral("last"))},
                                 ConversationStyle::concise);
        // Each message text is followed by a line feed, and line breaks inside a text stay as they
        // are, giving "first\ntwo\nlines\nlast".
        QVERIFY(prompt.startsWith(draftHead +
                                  QStringLiteral("first\ntwo\nlines\nlast\n\nExample response:\nMessage:")));
        QVERIFY(prompt.endsWith(QStringLiteral("Use proper punctuation and em dashes.")));
    }
};

VELK_TEST_MAIN(ConversationStyleTest)
#include "tst_conversationstyle.moc"
