/*
 * Tests ChatViewModel against the fakes in the Services fixture. The fixture supplies messages, a
 * fetcher and a reader, plus a chat service whose requests can be held, made to fail, or released
 * one at a time. It also has a workspace that records opened URLs and an event tracker. Each slot
 * builds its own Services and one or more models. It then drives generateReplyOptions,
 * setConversationStyle, sendReply or dismissGroup and checks what the fakes recorded. Coroutine
 * wrappers report when each caller of the model finished. Signal spies and event-loop turns let
 * queued work run between steps.
 */
#include "aesgcm.h"
#include "chatservice.h"
#include "chatviewmodel.h"
#include "console.h"
#include "loopbackserver.h"
#include "openaiclient.h"
#include "replyassistantfixtures.h"
#include "tasks.h"

#include <QSignalSpy>

using namespace ReplyAssistantFixtures;
using namespace std::chrono_literals;
using GroupingFixtures::message;

namespace {

// Delegates to the shared grouping fixture so tests here compare the sender order of a group list.
QStringList senders(const QList<MessageGroup>& groups) {
    return GroupingFixtures::senders(groups);
}

// Returns the first group whose sender matches. When none does it stops the whole run through
// qFatal, so callers use the result without a check.
const MessageGroup& groupOf(const ChatViewModel& model, const QString& sender) {
    for (const MessageGroup& group : model.messageGroups())
        if (group.sender == sender)
            return group;
    qFatal("no group for the sender");
}

// A model whose first load has finished.
std::unique_ptr<ChatViewModel> loadedModel(Services&) {
    // The spy is attached before any event loop turn, so the signal from the model's first load,
    // which arrives later, cannot be missed; the wait allows ten seconds before aborting.
    auto model = std::make_unique<ChatViewModel>();
    QSignalSpy loaded(model.get(), &ChatViewModel::currentConversationChanged);
    if (!loaded.wait(10000))
        qFatal("the first load did not finish");
    return model;
}

// Reduces options to their reply texts so two lists compare by text alone.
QStringList replies(const QList<AIReplyOption>& options) {
    QStringList result;
    for (const AIReplyOption& option : options)
        result.append(option.reply);
    return result;
}

// Sets `done` when the task ends, right after running `atTheEnd`.
QCoro::Task<void> noteWhenDone(QCoro::Task<void> task, bool& done, std::function<void()> atTheEnd = {}) {
    // Awaiting the moved task makes this wrapper end only after the model's call has ended.
    // atTheEnd runs before done is set, so it sees the model's state at the moment the caller
    // resumes.
    co_await std::move(task);
    if (atTheEnd)
        atTheEnd();
    done = true;
}

// The counter is shared so several wrappers can add to it, and the test reads it after they end.
QCoro::Task<void> countWhenDone(QCoro::Task<void> task, std::shared_ptr<int> done) {
    co_await std::move(task);
    ++*done;
}

} // namespace

// Qt Test runs each private slot as a test; a slot named with _data fills the rows for the slot of
// the same name.
class ChatViewModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ada's last message is at 10, Bob's at 30 and Cyd's at 20. The fetch runs before any model
    // exists, so the fetcher already holds groups and the reader has been called once.
    void publishesTheCurrentGroupsAtOnceThenLoadsTheFetchersDays() {
        Services services;
        services.setMessages({message(1, kAda, 10), message(2, kBob, 30), message(3, kCyd, 20)});
        services.fetcher->setDaysToFetch(5);
        services.fetch();
        QCOMPARE(services.reader->calls, 1);

        // Constructing the model publishes the fetcher's groups right away, ordered Bob (30), Cyd
        // (20), Ada (10), while currentConversation stays empty until the model's own load.
        ChatViewModel model;
        // Newest last message first, before the model's own fetch.
        QCOMPARE(senders(model.messageGroups()), (QStringList{kBob, kCyd, kAda}));
        QVERIFY(model.currentConversation().isEmpty());
        QCOMPARE(model.conversationStyle(), ConversationStyle::friendly);
        QVERIFY(model.visibleMessageId().isNull());

        // The model's load reads a second time, with the fetcher's five days, and then fills
        // currentConversation with the same groups.
        QSignalSpy loaded(&model, &ChatViewModel::currentConversationChanged);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(services.reader->calls, 2);
        QCOMPARE(services.reader->lastDays, 5);
        QCOMPARE(services.fetcher->daysToFetch(), 5);
        QCOMPARE(model.currentConversation(), model.messageGroups());
        QCOMPARE(senders(model.currentConversation()), (QStringList{kBob, kCyd, kAda}));
    }

    void draftsAreKeptPerSenderAndAFailureLeavesThem() {
        Services services;
        services.setMessages({message(1, kAda, 10), message(2, kAda, 11), message(3, kBob, 30)});
        auto model = loadedModel(services);

        // Both of Ada's messages go into the one request, and her three friendly drafts are stored
        // under her name.
        TestSupport::await(model->generateReplyOptions(groupOf(*model, kAda)));
        QCOMPARE(services.chat->requests.size(), 1);
        QCOMPARE(services.chat->requests[0]->messages.size(), 2);
        QCOMPARE(replies(model->replyOptionsBySender().value(kAda)),
                 replies(FakeChatService::optionsFor(kAda, ConversationStyle::friendly)));

        ConsoleCapture console;
        // From here each call fails and writes one console line. Ada keeps the drafts stored
        // before, and Bob never gets an entry.
        services.chat->failRequests = true;
        TestSupport::await(model->generateReplyOptions(groupOf(*model, kAda)));
        TestSupport::await(model->generateReplyOptions(groupOf(*model, kBob)));
        QCOMPARE(console.lines(),
                 (QStringList{"Error generating AI response: The chat service is not reachable",
                              "Error generating AI response: The chat service is not reachable"}));
        QCOMPARE(model->replyOptionsBySender().keys(), QStringList{kAda});
        QCOMPARE(model->replyOptionsBySender().value(kAda).size(), 3);
    }

    void theSameStyleAgainRequestsNothing() {
        Services services;
        services.setMessages({message(1, kAda, 10)});
        auto model = loadedModel(services);
        TestSupport::await(model->generateReplyOptions(groupOf(*model, kAda)));
        // With Ada's panel open, a real style change would redraft her row. The request count
        // below staying at one shows the repeated style is treated as unchanged.
        model->setVisibleMessageId(groupOf(*model, kAda).id);

        QSignalSpy changed(model.get(), &ChatViewModel::conversationStyleChanged);
        QSignalSpy cache(model.get(), &ChatViewModel::replyOptionsBySenderChanged);
        model->setConversationStyle(ConversationStyle::friendly);
        QCOMPARE(changed.size(), 1); // announced all the same
        // Two event-loop turns give any queued redraft or cache change a chance to run before the
        // checks.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(services.chat->requests.size(), 1);
        QCOMPARE(cache.size(), 0);
        QVERIFY(model->replyOptionsBySender().contains(kAda));
    }

    void aNewStyleEmptiesTheDraftsAndDraftsAgainForTheOpenRowOnly_data() {
        // Whether Bob's reply panel is open when the style changes from friendly to concise.
        QTest::addColumn<bool>("panelOpen");
        QTest::newRow("no panel open") << false;
        QTest::newRow("a panel open") << true;
    }
    void aNewStyleEmptiesTheDraftsAndDraftsAgainForTheOpenRowOnly() {
        QFETCH(bool, panelOpen);
        Services services;
        services.setMessages({message(1, kAda, 10), message(2, kBob, 30)});
        auto model = loadedModel(services);
        TestSupport::await(model->generateReplyOptions(groupOf(*model, kAda)));
        TestSupport::await(model->generateReplyOptions(groupOf(*model, kBob)));
        if (panelOpen)
            model->setVisibleMessageId(groupOf(*model, kBob).id);

        QSignalSpy cache(model.get(), &ChatViewModel::replyOptionsBySenderChanged);
        model->setConversationStyle(ConversationStyle::concise);
        if (!panelOpen) {
            // With no panel open, the cache is emptied once and nothing is sent: the two requests
            // are those from the setup.
            QVERIFY(cache.wait(10000));
            QCoreApplication::processEvents();
            QCOMPARE(services.chat->requests.size(), 2);
            QVERIFY(model->replyOptionsBySender().isEmpty());
            return;
        }
        // With Bob's panel open there are two emissions, emptying and then storing Bob's concise
        // redraft as the third request, while Ada stays absent.
        QTRY_COMPARE_WITH_TIMEOUT(cache.size(), 2, 10000);
        QCOMPARE(services.chat->requests.size(), 3);
        QCOMPARE(services.chat->requests.last()->sender, kBob);
        QCOMPARE(services.chat->requests.last()->style, ConversationStyle::concise);
        QCOMPARE(model->replyOptionsBySender().keys(), QStringList{kBob});
        QCOMPARE(replies(model->replyOptionsBySender().value(kBob)),
                 replies(FakeChatService::optionsFor(kBob, ConversationStyle::concise)));
    }

    void aLateAnswerInTheOldStyleIsStored() {
        Services services;
        services.setMessages({message(1, kAda, 10)});
        auto model = loadedModel(services);
        // Held answers let the style change while Ada's friendly request is still unanswered.
        services.chat->holdAnswers = true;

        // startTask starts the call without awaiting it, so the test goes on while the request is
        // held.
        startTask(model.get(), [&model] { return model->generateReplyOptions(groupOf(*model, kAda)); });
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 1, 10000);
        QSignalSpy cache(model.get(), &ChatViewModel::replyOptionsBySenderChanged);
        model->setConversationStyle(ConversationStyle::professional);
        QVERIFY(cache.wait(10000)); // emptied; no panel is open
        QVERIFY(model->replyOptionsBySender().isEmpty());

        // The released friendly answer is stored under Ada even though the style is now
        // professional.
        services.chat->requests[0]->release();
        QVERIFY(cache.wait(10000));
        QCOMPARE(replies(model->replyOptionsBySender().value(kAda)),
                 replies(FakeChatService::optionsFor(kAda, ConversationStyle::friendly)));
    }

    void theLastAnswerToArriveWins() {
        Services services;
        services.setMessages({message(1, kAda, 10)});
        auto model = loadedModel(services);
        // Ada is asked in friendly and then in concise. The concise answer is released first and
        // the friendly one last, and the friendly drafts remain, so arrival order decides.
        services.chat->holdAnswers = true;
        const MessageGroup ada = groupOf(*model, kAda);
        startTask(model.get(), [&model, ada] { return model->generateReplyOptions(ada); });
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 1, 10000);
        model->setConversationStyle(ConversationStyle::concise);
        startTask(model.get(), [&model, ada] { return model->generateReplyOptions(ada); });
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 2, 10000);

        QSignalSpy cache(model.get(), &ChatViewModel::replyOptionsBySenderChanged);
        services.chat->requests[1]->release();
        QVERIFY(cache.wait(10000));
        services.chat->requests[0]->release();
        QVERIFY(cache.wait(10000));
        QCOMPARE(replies(model->replyOptionsBySender().value(kAda)),
                 replies(FakeChatService::optionsFor(kAda, ConversationStyle::friendly)));
    }

    // Rows ask again while the first request for their sender is on its way;
    // they wait for that answer instead of paying for the same request again.
    void askingAgainWhileARequestIsOnItsWay_data() {
        // Columns: who asks second, the style in force for that call, whether the chat service
        // fails, and how many requests must be sent.
        QTest::addColumn<QString>("secondSender");
        QTest::addColumn<ConversationStyle>("secondStyle");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("requests");
        QTest::newRow("the same sender and style: joins")
            << kAda << ConversationStyle::friendly << false << 1;
        QTest::newRow("the same sender and style, failing: joins")
            << kAda << ConversationStyle::friendly << true << 1;
        QTest::newRow("another style: a request of its own")
            << kAda << ConversationStyle::concise << false << 2;
        QTest::newRow("another sender: a request of its own")
            << kBob << ConversationStyle::friendly << false << 2;
    }
    void askingAgainWhileARequestIsOnItsWay() {
        QFETCH(QString, secondSender);
        QFETCH(ConversationStyle, secondStyle);
        QFETCH(bool, fails);
        QFETCH(int, requests);
        Services services;
        services.setMessages({message(1, kAda, 10), message(2, kBob, 30)});
        auto model = loadedModel(services);
        services.chat->holdAnswers = true;
        services.chat->failRequests = fails;
        ConsoleCapture console;

        bool firstDone = false;
        bool secondDone = false;
        // What the model held for the second sender when the second caller was done.
        std::optional<QList<AIReplyOption>> storedWhenSecondDone;
        // The first caller asks for Ada in friendly, and the answer is held.
        auto first = noteWhenDone(model->generateReplyOptions(groupOf(*model, kAda)), firstDone);
        // In the joining rows secondStyle is friendly, the style already in force, so nothing is
        // emptied. In the concise row the style changes while Ada's request is held.
        model->setConversationStyle(secondStyle);
        auto second =
            noteWhenDone(model->generateReplyOptions(groupOf(*model, secondSender)), secondDone, [&] {
                if (model->replyOptionsBySender().contains(secondSender))
                    storedWhenSecondDone = model->replyOptionsBySender().value(secondSender);
            });
        // A joining call adds no request. Either way the last request carries the second call's
        // sender and style, which in joining rows equal the first's.
        QCOMPARE(services.chat->requests.size(), requests);
        QCOMPARE(services.chat->requests.last()->sender, secondSender);
        QCOMPARE(services.chat->requests.last()->style, secondStyle);
        // One event-loop turn shows that neither caller finishes while the answers are held.
        QCoreApplication::processEvents();
        QVERIFY(!firstDone);
        QVERIFY(!secondDone);

        // A caller that joined is done only once the answer it waited for is stored:
        // the row that asked finds the drafts there when it goes on.
        services.chat->requests.first()->release();
        // In joining rows the second sender is Ada in friendly, so the drafts seen by the callback
        // are Ada's friendly options.
        if (requests == 1) {
            QTRY_VERIFY_WITH_TIMEOUT(firstDone && secondDone, 10000);
            if (!fails) {
                QVERIFY(storedWhenSecondDone);
                QCOMPARE(replies(*storedWhenSecondDone),
                         replies(FakeChatService::optionsFor(kAda, secondStyle)));
            }
        } else {
            // Separate requests: releasing the first ends only the first caller, and the second
            // waits for its own answer.
            QTRY_VERIFY_WITH_TIMEOUT(firstDone, 10000);
            QVERIFY(!secondDone);
            services.chat->requests.last()->release();
            QTRY_VERIFY_WITH_TIMEOUT(secondDone, 10000);
        }
        QCOMPARE(services.chat->requests.size(), requests);
        // Only the joining failing row sets fails, so exactly one request existed to fail.
        if (fails) {
            // One request failed: one line.
            QCOMPARE(console.lines(),
                     QStringList{"Error generating AI response: The chat service is not reachable"});
            QVERIFY(model->replyOptionsBySender().isEmpty());
            return;
        }
        QCOMPARE(replies(model->replyOptionsBySender().value(secondSender)),
                 replies(FakeChatService::optionsFor(secondSender, secondStyle)));

        // Once the answer is in, asking again sends again, as before.
        services.chat->holdAnswers = false;
        // The answered request takes no more joiners, so this call is sent as request number
        // requests + 1.
        TestSupport::await(model->generateReplyOptions(groupOf(*model, kAda)));
        QCOMPARE(services.chat->requests.size(), requests + 1);
    }

    // Every showing of the list makes a new model whose rows ask for drafts at once,
    // while the requests of the showings before may still be on their way: those
    // serve it, whether or not the model that sent them is still there. A sender
    // who wrote again meanwhile is asked about anew.
    void aListShownAgainIsServedByTheRequestsOnTheirWay_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("answered") << false;
        QTest::newRow("failing") << true;
    }
    void aListShownAgainIsServedByTheRequestsOnTheirWay() {
        QFETCH(bool, fails);
        Services services;
        services.setMessages({message(1, kAda, 10), message(2, kBob, 30)});
        services.fetch();
        services.chat->holdAnswers = true;
        services.chat->failRequests = fails;

        // The tasks live in the Showing rather than in the model, so the test can count finished
        // calls even for showings whose model was destroyed.
        struct Showing {
            std::unique_ptr<ChatViewModel> model;
            std::vector<QCoro::Task<void>> asking;
            std::shared_ptr<int> done = std::make_shared<int>(0);
        };
        QList<std::shared_ptr<Showing>> showings;
        // Trace: showing 0 sends Bob, then Ada. Showing 1 joins both. For showing 2, Bob's group
        // gains the message at 31, so it is sent anew with two messages while Ada joins. Showing 3
        // joins both. That gives three requests. Resets at shown 1 and 2 destroy the models of
        // showings 0 and 1.
        for (int shown = 0; shown < 4; ++shown) {
            // Bob writes again before the third showing.
            if (shown == 2)
                services.setMessages({message(1, kAda, 10), message(2, kBob, 30), message(3, kBob, 31)});
            auto showing = std::make_shared<Showing>();
            showing->model = loadedModel(services);
            for (const MessageGroup& group : showing->model->messageGroups())
                showing->asking.push_back(
                    countWhenDone(showing->model->generateReplyOptions(group), showing->done));
            // The first two are gone before the next is shown; the last two stay.
            if (!showings.isEmpty() && shown <= 2)
                showings.last()->model.reset();
            showings.append(showing);
        }
        QCOMPARE(services.chat->requests.size(), 3);
        // Newest first: Bob, then Ada; then Bob's two messages.
        QCOMPARE(services.chat->requestedSenders(), (QStringList{kBob, kAda, kBob}));
        QCOMPARE(services.chat->requests[2]->messages.size(), 2);
        ConsoleCapture console;
        // The answer to Bob's first message differs from the one to both.
        services.chat->requests[0]->answer = {AIReplyOption("Old", "An answer to one message")};

        // Every showing, including those whose model is gone, must see both of its calls finish.
        for (const auto& request : services.chat->requests)
            request->release();
        for (const auto& showing : showings)
            QTRY_COMPARE_WITH_TIMEOUT(*showing->done, 2, 10000);
        QCOMPARE(services.chat->requests.size(), 3);
        if (fails) {
            // One line per request that failed, none per model that waited for it.
            QCOMPARE(console.lines(),
                     QStringList(3, "Error generating AI response: The chat service is not reachable"));
            // mid(2) selects showings 2 and 3, the only ones that still have a model.
            for (const auto& showing : showings.mid(2))
                QVERIFY(showing->model->replyOptionsBySender().isEmpty());
        } else {
            // Each model still there holds what it would have drafted itself.
            for (const auto& showing : showings.mid(2)) {
                // Bob's entry equals the answer to the two-message request, not the "Old" one, so
                // these showings were served by the request made after his new message.
                QCOMPARE(replies(showing->model->replyOptionsBySender().value(kAda)),
                         replies(FakeChatService::optionsFor(kAda, ConversationStyle::friendly)));
                QCOMPARE(replies(showing->model->replyOptionsBySender().value(kBob)),
                         replies(FakeChatService::optionsFor(kBob, ConversationStyle::friendly)));
            }
        }

        // Once answered, a request serves no one any more: the next showing asks again.
        services.chat->holdAnswers = false;
        // A fresh model after all answers arrived must send Ada's request again, giving the
        // fourth.
        auto again = loadedModel(services);
        TestSupport::await(again->generateReplyOptions(groupOf(*again, kAda)));
        QCOMPARE(services.chat->requests.size(), 4);
    }

    // The list may go away while its requests run over the network: what comes
    // back afterwards has nowhere to go and touches nothing of it.
    void aModelGoneWhileItsRequestRunsIsLeftAlone() {
        Services services;
        services.setMessages({message(1, kAda, 10)});
        auto model = loadedModel(services);

        // The loopback server's URL becomes the OpenAI base URL, so the live chat client below
        // connects to it.
        StreamingLoopbackServer trickle({1 << 20, 1, 20ms});
        Defaults::set(OpenAI::baseURLKey(), trickle.url());
        const QByteArray symmetricKey(32, '\x11');
        // The API key client receives the base64 symmetric key and the base64 of "sk-test" sealed
        // with it by AesGcm.
        Dependencies::Override<APIKeyClientKey> keys(std::make_shared<APIKeyClient>(
            QString::fromLatin1(symmetricKey.toBase64()),
            QString::fromLatin1(AesGcm::seal("sk-test", symmetricKey).combined().toBase64())));
        auto client = std::make_shared<OpenAIClient>();
        // A 300 ms timeout ends the request as timedOut, as the expected console lines confirm.
        client->requestTimeout = 300ms;
        Dependencies::Override<OpenAIClientKey> openai(client);
        Dependencies::Override<ChatClientKey> live(ChatClient::live());
        ConsoleCapture console;

        bool firstDone = false;
        bool joinedDone = false;
        auto first = noteWhenDone(model->generateReplyOptions(groupOf(*model, kAda)), firstDone);
        QTRY_COMPARE_WITH_TIMEOUT(trickle.connectionCount(), 1, 20000);
        // Asked while the first request is on the connection, this call joins it. The model is
        // then destroyed while both callers wait.
        auto joined = noteWhenDone(model->generateReplyOptions(groupOf(*model, kAda)), joinedDone);
        model.reset();

        QTRY_VERIFY_WITH_TIMEOUT(firstDone && joinedDone, 20000);
        // Both callers finish without the model, over one connection only, and that connection is
        // closed afterwards.
        QCOMPARE(trickle.connectionCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(trickle.openConnections(), 0, 20000);
        QCOMPARE(console.lines(),
                 (QStringList{"timedOut", "Error generating AI response: networkError(timedOut)"}));
        // Runs deleteLater deletions still posted while the dependency overrides declared above
        // are in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void aReplyLeavesAsAnSmsLinkAndIsTracked_data() {
        // Rows pair a reply with its percent-encoded body: UTF-8 bytes as %XX, blanks as %20, and
        // the punctuation of the "kept" row unchanged.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("body");
        QTest::newRow("letters and digits") << "Ok 123"
                                            << "Ok%20123";
        QTest::newRow("line feed") << "Hi\nthere"
                                   << "Hi%0Athere";
        QTest::newRow("non-ASCII letters") << QStringLiteral("Café ñ") << "Caf%C3%A9%20%C3%B1";
        QTest::newRow("emoji") << QStringLiteral("Sure 👍") << "Sure%20%F0%9F%91%8D";
        QTest::newRow("kept as they are") << "a/b=c:d;e@f!g$h'i(j)k*l,m-n.o_p~q"
                                          << "a/b=c:d;e@f!g$h'i(j)k*l,m-n.o_p~q";
        // These would end the body or change it on the way.
        QTest::newRow("ampersand") << "Tom & Jerry"
                                   << "Tom%20%26%20Jerry";
        QTest::newRow("plus") << "2+2"
                              << "2%2B2";
        QTest::newRow("question mark") << "Free now?"
                                       << "Free%20now%3F";
        QTest::newRow("hash and percent") << "#1 at 50%"
                                          << "%231%20at%2050%25";
    }
    void aReplyLeavesAsAnSmsLinkAndIsTracked() {
        QFETCH(QString, reply);
        QFETCH(QString, body);
        Services services;
        ChatViewModel model;
        model.sendReply(reply, kAda);
        // Example: "Tom & Jerry" for kAda gives "sms:" + kAda + "&body=Tom%20%26%20Jerry"; an
        // unencoded "&" would split the body.
        const QString link = QStringLiteral("sms:") + kAda + QStringLiteral("&body=") + body;
        QCOMPARE(services.workspace->openedURLs().size(), 1);
        QCOMPARE(services.workspace->openedURLs().first().toString(QUrl::FullyEncoded), link);
        // Decoding the body part gives back the reply, so no character is lost on the way.
        QCOMPARE(QUrl::fromPercentEncoding(link.section("&body=", 1).toUtf8()), reply);
        QCOMPARE(services.tracked->events.size(), 1);
        // Each sent reply is tracked once as "Send Message" with sender AI and type deeplink.
        QCOMPARE(services.tracked->events.first().first, QStringLiteral("Send Message"));
        QCOMPARE(services.tracked->events.first().second,
                 (QJsonObject{{"sender", "AI"}, {"type", "deeplink"}}));
    }

    void aSenderIsPutInTheLinkUnchanged() {
        Services services;
        ChatViewModel model;
        // A handle containing "@" and "." is placed in the link unencoded.
        model.sendReply("Hi", QStringLiteral("ada@example.com"));
        QCOMPARE(services.workspace->openedURLs().first().toString(QUrl::FullyEncoded),
                 QStringLiteral("sms:ada@example.com&body=Hi"));

        // No URL can hold a handle with a blank: nothing opens, the event is tracked.
        model.sendReply("Hi", QStringLiteral("Ada Lovelace"));
        QCOMPARE(services.workspace->openedURLs().size(), 1);
        QCOMPARE(services.tracked->events.size(), 2);
    }

    void aReplyThatCannotBeEncodedSendsNothing() {
        Services services;
        ChatViewModel model;
        ConsoleCapture console;
        // QChar 0xD800 alone is an unpaired high surrogate with no UTF-8 form. Encoding fails, one
        // line is printed, and unlike the blank handle nothing is tracked.
        model.sendReply(QStringLiteral("broken ") + QChar(0xD800), kAda);
        QCOMPARE(console.lines(), QStringList{"Error encoding reply"});
        QVERIFY(services.workspace->openedURLs().isEmpty());
        QVERIFY(services.tracked->events.isEmpty());
    }

    void dismissingAGroupDismissesItsMessagesAndFetchesAgain() {
        Services services;
        services.setMessages({message(7, kAda, 10), message(8, kAda, 11), message(9, kBob, 12)});
        auto model = loadedModel(services);
        const int calls = services.reader->calls;
        QSignalSpy published(services.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);

        // Dismissing Ada's group hands IDs 7 and 8 to the fetcher, which fetches again and
        // publishes, leaving only Bob.
        model->dismissGroup(groupOf(*model, kAda));
        QVERIFY(published.wait(10000));
        QCOMPARE(services.fetcher->dismissedMessageIDs(), (QSet<std::int64_t>{7, 8}));
        QCOMPARE(senders(model->messageGroups()), QStringList{kBob});

        // A group without messages dismisses nothing and still fetches.
        MessageGroup empty;
        // A hand-built group with a fresh id, Eve as sender and no messages.
        empty.id = QUuid::createUuid();
        empty.sender = kEve;
        model->dismissGroup(empty);
        QVERIFY(published.wait(10000));
        // Two fetches since calls was taken, one for each dismissal.
        QCOMPARE(services.reader->calls, calls + 2);
        QCOMPARE(services.fetcher->dismissedMessageIDs(), (QSet<std::int64_t>{7, 8}));
    }
};

VELK_TEST_MAIN(ChatViewModelTest)
#include "tst_chatviewmodel.moc"
