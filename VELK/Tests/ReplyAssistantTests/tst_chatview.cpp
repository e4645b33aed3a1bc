#include "aiassistedreplyviewstate.h"
#include "chatviewmodel.h"
#include "chatviewstate.h"
#include "console.h"
#include "contactphoto.h"
#include "date.h"
#include "dismissbuttonstate.h"
#include "messagegrouplistmodel.h"
#include "replyassistantfixtures.h"
#include "rowsinsteps.h"
#include "theme.h"
#include "viewharness.h"
#include "viewlookup.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QHash>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

Q_IMPORT_QML_PLUGIN(ZULKit_UIPlugin)
Q_IMPORT_QML_PLUGIN(VELK_ReplyAssistant_ChatPlugin)

using namespace ReplyAssistantFixtures;
using namespace ViewLookup;
using GroupingFixtures::message;

namespace {

const QUrl viewURL(QStringLiteral("qrc:/VELK/ReplyAssistant/Chat/ChatView.qml"));

// The list shown over the fixture's services, with the model's first load done.
struct ShownList {
    ViewHarness harness;
    ChatViewState* viewState = nullptr;
    ChatViewModel* model = nullptr;

    explicit ShownList(QSize size = {480, 1400}) {
        if (!harness.load(viewURL, {}, size))
            return;
        viewState = harness.find<ChatViewState>(QStringLiteral("chatViewState"));
        model = viewState->viewModel();
        // The rows come from the event loop, a few at a time.
        if (QObject* steps = harness.root()->findChild<QObject*>(QStringLiteral("rowsInSteps")))
            QVERIFY(QTest::qWaitFor([steps] { return steps->property("complete").toBool(); }, 10000));
    }

    [[nodiscard]] QList<QQuickItem*> rows() const {
        return findAllIn(harness.root(), QStringLiteral("groupRow"));
    }
    [[nodiscard]] QQuickItem* row(const QString& title) const {
        for (QQuickItem* row : rows())
            if (findIn(row, QStringLiteral("groupTitle"))->property("text").toString() == title)
                return row;
        return nullptr;
    }
    [[nodiscard]] QUuid groupId(const QString& title) const {
        return findObjectIn<AIAssistedReplyViewState>(row(title), QStringLiteral("replyViewState"))
            ->group()
            .id;
    }
    [[nodiscard]] bool panelShown(const QString& title) const {
        return findIn(row(title), QStringLiteral("replyPanel"))->isVisible();
    }
    void settle() {
        // Drafting tasks start from the event loop; let them all run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        harness.settle();
    }
};

QList<Message> fiveSenders() {
    return {message(1, kAda, 50), message(2, kBob, 40), message(3, kCyd, 30), message(4, kDee, 20),
            message(5, kEve, 10)};
}

// `count` people in the address book, each waiting with one message, the first
// sent at `newest` and each next one a second earlier.
void manyWaitingPeople(Services& services, int count, double newest) {
    QList<Message> messages;
    QString cards;
    for (int i = 0; i < count; ++i) {
        const QString sender = QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0'));
        cards += GroupingFixtures::card(QStringLiteral("Person"), QString::number(i), sender);
        messages.append(message(i + 1, sender, newest - i));
    }
    GroupingFixtures::writeAddressBook(services.home, cards);
    services.setMessages(messages);
}

} // namespace

class ChatViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fiveSendersWithoutDraftsSendFiveRequestsWhenTheListIsShown() {
        Services services;
        services.setMessages(fiveSenders());
        services.fetch();
        services.fetchGate->hold = true;
        ShownList list;
        QCOMPARE(list.rows().size(), 5);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 5, 10000);
        QStringList senders = services.chat->requestedSenders();
        senders.sort();
        QCOMPARE(senders, (QStringList{kAda, kBob, kCyd, kDee, kEve}));

        // Every new list shows every row anew, and rows without drafts ask again.
        services.chat->holdAnswers = true;
        services.fetchGate->release();
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 5, 10000);
        list.settle();
        QCOMPARE(services.chat->requests.size(), 5);
    }

    void aNewListKeepsTheRowsOfSendersStillListedAndShowsThemAnew() {
        Services services;
        services.chat->failRequests = true; // no drafts: every row shown asks
        services.setMessages(fiveSenders());
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 5, 10000);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 5, 10000);
        QQuickItem* bob = list.row("Bob Stone");
        QQuickItem* cyd = list.row("Cyd Charisse");
        QQuickItem* cydBubble = findIn(cyd, "messageBubble");
        auto* deeButton = findObjectIn<DismissButtonState>(list.row("Dee Dee"), "dismissButtonState");
        deeButton->dismissTapped(QVariant());
        QVERIFY(!deeButton->isVisible());

        // Ada is answered, Bob writes again, the others wait as they were.
        services.setMessages({message(2, kBob, 40), message(6, kBob, 45), message(3, kCyd, 30),
                              message(4, kDee, 20), message(5, kEve, 10)});
        services.fetch();
        list.settle();
        QStringList titles;
        for (QQuickItem* row : list.rows())
            titles.append(findIn(row, "groupTitle")->property("text").toString());
        QCOMPARE(titles, (QStringList{"Bob Stone", "Cyd Charisse", "Dee Dee", "Eve Arden"}));
        // The rows and what they laid out stay; they show the new groups.
        QCOMPARE(list.row("Bob Stone"), bob);
        QCOMPARE(list.row("Cyd Charisse"), cyd);
        QCOMPARE(findIn(cyd, "messageBubble"), cydBubble);
        QCOMPARE(findAllIn(bob, "messageBubble").size(), 2);
        for (const MessageGroup& group : list.model->messageGroups())
            QCOMPARE(list.groupId(MessageGroupListModel::title(group)), group.id);
        // Shown anew: each row asks for drafts again, and the pressed button is back.
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 5 + 4, 10000);
        QVERIFY(deeButton->isVisible());
        QCOMPARE(deeButton->hideProgress(), 0.0);
    }

    // A sender already listed writes again: the row kept for them tells the time of
    // the new message at once, not that of the old one until a tick.
    void aKeptRowShowsTheTimeOfItsNewGroup() {
        Services services;
        const double now = 1000000;
        ScopedClock clock([now] { return Date(now); });
        const double weeksAgo = now - 17 * 86400.0;
        services.setMessages({message(1, kAda, weeksAgo), message(2, kBob, weeksAgo - 60)});
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, 10000);
        QQuickItem* ada = list.row("Ada Lovelace");
        QCOMPARE(findIn(ada, "lastMessageTime")->property("text").toString(), QStringLiteral("2 wk, 3 days"));

        services.setMessages(
            {message(1, kAda, weeksAgo), message(3, kAda, now - 5), message(2, kBob, weeksAgo - 60)});
        services.fetch();
        QCOMPARE(list.row("Ada Lovelace"), ada);
        QCOMPARE(findIn(ada, "lastMessageTime")->property("text").toString(), QStringLiteral("5 sec"));
    }

    void aNewListClosesTheOpenRowUntilThePointerMovesOnIt() {
        Services services;
        services.setMessages({message(1, kAda, 50), message(2, kBob, 40), message(3, kBob, 41)});
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 2, 10000);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(list.model->replyOptionsBySender().size(), 2, 10000);
        QQuickItem* bob = list.row("Bob Stone");
        list.harness.hover(findAllIn(bob, "messageBubble").first());
        list.settle();
        QVERIFY(list.panelShown("Bob Stone"));
        auto* bobState = findObjectIn<AIAssistedReplyViewState>(bob, "replyViewState");
        bobState->hoverOption(true, 0);

        // A new list of the same senders, the pointer resting on Bob's messages.
        services.fetch();
        list.settle();
        QCOMPARE(list.row("Bob Stone"), bob);
        QVERIFY(!list.panelShown("Bob Stone"));
        QVERIFY(list.model->visibleMessageId() != list.groupId("Bob Stone"));
        QCOMPARE(bobState->hoveredReplyIndex(), -1);
        // Moving on it opens it, as moving onto a closed row does.
        list.harness.hover(findAllIn(bob, "messageBubble").last());
        list.settle();
        QVERIFY(list.panelShown("Bob Stone"));
        QCOMPARE(list.model->visibleMessageId(), list.groupId("Bob Stone"));
    }

    // Every new list rebuilds the rows, and a row without drafts asks for them:
    // while the first request for a sender is on its way, the rebuilt rows wait
    // for it. One request per sender, however many lists come meanwhile.
    void rebuiltRowsWaitForTheRequestsOnTheirWay() {
        Services services;
        services.setMessages(fiveSenders());
        services.fetch();
        services.chat->holdAnswers = true;
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 5, 10000);
        list.settle();
        QCOMPARE(services.chat->requests.size(), 5);

        for (int rebuild = 0; rebuild < 3; ++rebuild) {
            const QUuid before = list.groupId("Ada Lovelace");
            services.fetch();
            list.settle();
            QCOMPARE(list.rows().size(), 5);
            QVERIFY(list.groupId("Ada Lovelace") != before);
        }
        QCOMPARE(services.chat->requests.size(), 5);
        QStringList senders = services.chat->requestedSenders();
        senders.sort();
        QCOMPARE(senders, (QStringList{kAda, kBob, kCyd, kDee, kEve}));

        // A row that finds no drafts while they are on their way is served by
        // them, even when they come in before the row's own task starts.
        services.chat->requests.at(services.chat->requestedSenders().indexOf(kAda))->release();
        findObjectIn<AIAssistedReplyViewState>(list.row("Ada Lovelace"), "replyViewState")->handleAppear();
        QVERIFY(list.model->replyOptionsBySender().isEmpty());
        list.settle();
        QCOMPARE(services.chat->requests.size(), 5);

        for (const auto& request : services.chat->requests)
            request->release();
        QTRY_COMPARE_WITH_TIMEOUT(list.model->replyOptionsBySender().size(), 5, 10000);
        list.harness.hover(findIn(list.row("Eve Arden"), "messageBubble"));
        list.settle();
        QCOMPARE(findAllIn(list.row("Eve Arden"), "optionButton").size(), 3);
        services.fetch();
        list.settle();
        QCOMPARE(services.chat->requests.size(), 5);
    }

    void theRowsAreTheModelsGroupsWithTheirHeaders() {
        Services services;
        services.setMessages(fiveSenders());
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 5, 10000);
        QStringList titles;
        for (QQuickItem* row : list.rows())
            titles.append(findIn(row, "groupTitle")->property("text").toString());
        QCOMPARE(titles, (QStringList{"Ada Lovelace", "Bob Stone", "Cyd Charisse", "Dee Dee", "Eve Arden"}));
        QQuickItem* ada = list.row("Ada Lovelace");
        QCOMPARE(findIn(ada, "initials")->property("text").toString(), QStringLiteral("AD"));
        QVERIFY(findIn(ada, "initialsAvatar")->isVisible());
        QCOMPARE(findIn(ada, "avatar")->width(), 36.0);
        QCOMPARE(findIn(ada, "rowDismissButton")->property("visible").toBool(), true);
        QCOMPARE(findAllIn(ada, "messageBubble").size(), 1);
        QCOMPARE(findIn(ada, "messageBubble")->childItems().first()->property("text").toString(),
                 QStringLiteral("message 1"));
        // No panel is open.
        QVERIFY(!list.panelShown("Ada Lovelace"));
        QCOMPARE(list.harness.find("stylePickerTitle")->property("text").toString(), QStringLiteral("Style"));
    }

    void hoveringAClosedRowWithDraftsOpensItAndSendsNothing() {
        Services services;
        services.setMessages(fiveSenders());
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 5, 10000);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(list.model->replyOptionsBySender().size(), 5, 10000);
        const qsizetype requests = services.chat->requests.size();

        // The header is not part of the row's panel.
        list.harness.hover(findIn(list.row("Bob Stone"), "groupTitle"));
        list.settle();
        QVERIFY(list.model->visibleMessageId().isNull());

        list.harness.hover(findIn(list.row("Bob Stone"), "messageBubble"));
        list.settle();
        QCOMPARE(list.model->visibleMessageId(), list.groupId("Bob Stone"));
        QVERIFY(list.panelShown("Bob Stone"));
        QCOMPARE(findAllIn(list.row("Bob Stone"), "optionButton").size(), 3);
        QCOMPARE(services.chat->requests.size(), requests);

        // Moving on to another row's messages opens that one instead.
        list.harness.hover(findIn(list.row("Ada Lovelace"), "messageBubble"));
        list.settle();
        QVERIFY(list.panelShown("Ada Lovelace"));
        QVERIFY(!list.panelShown("Bob Stone"));
        QCOMPARE(services.chat->requests.size(), requests);
    }

    void hoveringARowWithoutDraftsOpensItAndAsksForThem() {
        Services services;
        services.setMessages(fiveSenders());
        services.fetch();
        services.chat->failRequests = true;
        ConsoleCapture console;
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 5, 10000);
        list.settle();
        const qsizetype requests = services.chat->requests.size();
        services.chat->failRequests = false;
        services.chat->holdAnswers = true;

        list.harness.hover(findIn(list.row("Cyd Charisse"), "messageBubble"));
        list.settle();
        QVERIFY(list.panelShown("Cyd Charisse"));
        QCOMPARE(services.chat->requests.size(), requests + 1);
        QCOMPARE(services.chat->requests.last()->sender, kCyd);
        // Open and waiting: the preview box, no buttons yet.
        QVERIFY(findIn(list.row("Cyd Charisse"), "replyPreview")->isVisible());
        QCOMPARE(findAllIn(list.row("Cyd Charisse"), "optionButton").size(), 0);

        services.chat->requests.last()->release();
        QTRY_COMPARE_WITH_TIMEOUT(findAllIn(list.row("Cyd Charisse"), "optionButton").size(), 3, 10000);
        for (const auto& request : services.chat->requests)
            request->release();
    }

    void aStyleChangeDraftsAgainForTheOpenRowOnly_data() {
        QTest::addColumn<bool>("rowOpen");
        QTest::newRow("a row open: one request") << true;
        QTest::newRow("no row open: none") << false;
    }
    void aStyleChangeDraftsAgainForTheOpenRowOnly() {
        QFETCH(bool, rowOpen);
        Services services;
        services.setMessages(fiveSenders());
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 5, 10000);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(list.model->replyOptionsBySender().size(), 5, 10000);
        if (rowOpen) {
            list.harness.hover(findIn(list.row("Dee Dee"), "messageBubble"));
            list.settle();
            QVERIFY(list.panelShown("Dee Dee"));
        }
        const qsizetype requests = services.chat->requests.size();
        // As a real service does, it takes a while to answer.
        services.chat->holdAnswers = true;

        ConsoleCapture console;
        const QList<QQuickItem*> segments = findAllIn(list.harness.root(), "styleSegment");
        QCOMPARE(segments.size(), 3);
        QVERIFY(segments[0]->property("checked").toBool());
        list.harness.click(segments[1]);
        list.settle();
        QCOMPARE(list.model->conversationStyle(), ConversationStyle::professional);
        QTRY_VERIFY(findAllIn(list.harness.root(), "styleSegment")[1]->property("checked").toBool());
        QCOMPARE(console.lines(), QStringList{"Conversation style changed to: professional"});

        if (!rowOpen) {
            QCOMPARE(services.chat->requests.size(), requests);
            QVERIFY(list.model->replyOptionsBySender().isEmpty());
            return;
        }
        // The model drafts again for the open row, and the row asks too: the row
        // waits for the model's request rather than sending the same one again.
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), requests + 1, 10000);
        list.settle();
        QCOMPARE(services.chat->requests.size(), requests + 1);
        QCOMPARE(services.chat->requests.last()->sender, kDee);
        QCOMPARE(services.chat->requests.last()->style, ConversationStyle::professional);
        QCOMPARE(findAllIn(list.row("Dee Dee"), "optionButton").size(), 0);
        services.chat->requests.last()->release();
        QTRY_COMPARE_WITH_TIMEOUT(findAllIn(list.row("Dee Dee"), "optionButton").size(), 3, 10000);
        QCOMPARE(list.model->replyOptionsBySender().keys(), QStringList{kDee});
        QCOMPARE(list.model->replyOptionsBySender().value(kDee).first().reply,
                 FakeChatService::optionsFor(kDee, ConversationStyle::professional).first().reply);
        // Choosing the same style again changes nothing and prints nothing.
        list.harness.click(findAllIn(list.harness.root(), "styleSegment")[1]);
        list.settle();
        QCOMPARE(services.chat->requests.size(), requests + 1);
        QCOMPARE(console.lines().size(), 1);
    }

    void choosingAnOptionSendsItsReplyAndClosesThePanel() {
        Services services;
        services.setMessages(fiveSenders());
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 5, 10000);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(list.model->replyOptionsBySender().size(), 5, 10000);
        QQuickItem* row = list.row("Eve Arden");
        list.harness.hover(findIn(row, "messageBubble"));
        list.settle();
        QQuickItem* preview = findIn(row, "previewText");
        QCOMPARE(preview->property("text").toString(), QString());
        QCOMPARE(preview->property("font").value<QFont>().pixelSize(), 22);

        const QList<QQuickItem*> options = findAllIn(row, "optionButton");
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[1]->property("text").toString(), QStringLiteral("Say later"));
        list.harness.hover(options[1]);
        list.settle();
        const AIReplyOption chosen = list.model->replyOptionsBySender().value(kEve).at(1);
        QCOMPARE(preview->property("text").toString(), chosen.reply);

        list.harness.click(options[1]);
        list.settle();
        QCOMPARE(services.workspace->openedURLs().size(), 1);
        const QString link = services.workspace->openedURLs().first().toString(QUrl::FullyEncoded);
        QCOMPARE(QUrl::fromPercentEncoding(link.section("&body=", 1).toUtf8()), chosen.reply);
        QVERIFY(link.startsWith(QStringLiteral("sms:") + kEve + QStringLiteral("&body=")));
        QCOMPARE(services.tracked->events.size(), 1);
        QVERIFY(list.model->visibleMessageId().isNull());
        QVERIFY(!list.panelShown("Eve Arden"));
    }

    void aHoveredIndexOutsideTheDraftsShowsTheEmptyText() {
        Services services;
        services.setMessages({message(1, kAda, 10)});
        services.fetch();
        ChatViewState list;
        TestSupport::await(list.viewModel()->generateReplyOptions(list.viewModel()->messageGroups().first()));
        AIAssistedReplyViewState row;
        row.setList(&list);
        row.setGroup(QVariant::fromValue(list.viewModel()->messageGroups().first()));
        row.hoverOption(true, 2);
        QCOMPARE(row.previewText(), FakeChatService::optionsFor(kAda, ConversationStyle::friendly)[2].reply);
        QCOMPARE(row.previewColor(), QColor(Qt::black));
        row.hoverOption(true, 3);
        QCOMPARE(row.previewText(), QString());
        QCOMPARE(row.previewFont().pixelSize(), 22);
        row.hoverOption(false, 3);
        QCOMPARE(row.hoveredReplyIndex(), -1);
    }

    void theTimeSinceTheLastMessageMovesOn() {
        Services services;
        double now = 1000000;
        ScopedClock clock([&now] { return Date(now); });
        services.setMessages(
            {message(1, kAda, now - 125), message(2, kBob, now - 7200), message(3, kCyd, now - 65)});
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 3, 10000);
        list.settle();
        QQuickItem* adaTime = findIn(list.row("Ada Lovelace"), "lastMessageTime");
        QQuickItem* bobTime = findIn(list.row("Bob Stone"), "lastMessageTime");
        QCOMPARE(adaTime->property("text").toString(), QStringLiteral("2 min, 5 sec"));
        QCOMPARE(bobTime->property("text").toString(), QStringLiteral("2 hr"));

        // A row is told of a new time only when the text it shows changes.
        MessageGroupListModel* rows = list.viewState->groups();
        QSignalSpy announced(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy bobChanged(bobTime, SIGNAL(textChanged(QString)));
        now += 0.5;
        list.viewState->tick();
        QCOMPARE(announced.size(), 0);
        now += 0.5;
        list.viewState->tick();
        QCOMPARE(adaTime->property("text").toString(), QStringLiteral("2 min, 6 sec"));
        QStringList told;
        for (const QList<QVariant>& change : std::as_const(announced)) {
            QCOMPARE(change.at(2).value<QList<int>>(),
                     QList<int>{MessageGroupListModel::LastMessageTimeRole});
            for (int row = change.at(0).toModelIndex().row(); row <= change.at(1).toModelIndex().row(); ++row)
                told.append(rows->index(row).data(MessageGroupListModel::TitleRole).toString());
        }
        told.sort();
        QCOMPARE(told, (QStringList{"Ada Lovelace", "Cyd Charisse"}));
        QCOMPARE(bobChanged.size(), 0);

        now += 3600;
        list.viewState->tick();
        QCOMPARE(adaTime->property("text").toString(), QStringLiteral("1 hr, 2 min"));
        QCOMPARE(bobTime->property("text").toString(), QStringLiteral("3 hr"));
    }

    // Every row is built, and asks for drafts, when the list is shown; but only the
    // rows that reach into sight (or near it) are drawn. A row keeps its size either
    // way, and its time is not laid out again while it is out of sight.
    void onlyTheRowsInSightAreDrawn() {
        Services services;
        double now = 1000000;
        ScopedClock clock([&now] { return Date(now); });
        manyWaitingPeople(services, 20, now - 125);
        ShownList list({480, 600});
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 20, 10000);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 20, 10000);

        auto* scroll = list.harness.find("groupList");
        const qreal viewport = scroll->height();
        QVERIFY(scroll->property("contentHeight").toReal() > 3 * viewport);
        QHash<QQuickItem*, qreal> heights;
        for (QQuickItem* row : list.rows())
            heights.insert(row, row->height());
        const auto checkSight = [&] {
            const qreal top = scroll->property("contentY").toReal();
            int shown = 0;
            for (QQuickItem* row : list.rows()) {
                // In sight, or within half the list's height of it.
                const bool near =
                    row->y() < top + 1.5 * viewport && row->y() + row->height() > top - viewport / 2;
                QCOMPARE(findIn(row, "groupHeader")->isVisible(), near);
                QCOMPARE(row->height(), heights.value(row));
                shown += near ? 1 : 0;
            }
            QVERIFY(shown > 0);
            QVERIFY(shown < list.rows().size());
        };
        checkSight();
        if (QTest::currentTestFailed())
            return;
        QQuickItem* first = list.rows().first();
        QQuickItem* last = list.rows().last();
        QVERIFY(findIn(first, "lastMessageTime")->isVisible());

        // Out of sight a row's time changes without a text laid out again.
        QSignalSpy firstTime(findIn(first, "lastMessageTime"), SIGNAL(textChanged(QString)));
        QSignalSpy lastTime(findIn(last, "lastMessageTime"), SIGNAL(textChanged(QString)));
        now += 1;
        list.viewState->tick();
        QCOMPARE(firstTime.size(), 1);
        QCOMPARE(lastTime.size(), 0);

        // Scrolled to the end, the last rows are drawn, with their time as it is now.
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - viewport);
        list.settle();
        checkSight();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(findIn(last, "lastMessageTime")->isVisible());
        QCOMPARE(findIn(last, "lastMessageTime")->property("text").toString(),
                 QStringLiteral("2 min, 25 sec"));
        QVERIFY(!findIn(first, "groupHeader")->isVisible());
        QCOMPARE(services.chat->requests.size(), 20);
    }

    // Every row is built and asks for drafts once, but a few rows at a time, with
    // the event loop running between the steps. When a new list brings new senders,
    // the rows that take their places in sight come first, then the others in the
    // list's order; the rows stay in the list's order throughout.
    void rowsComeInStepsThoseInSightFirst() {
        Services services;
        double now = 1000000;
        ScopedClock clock([&now] { return Date(now); });
        const auto sender = [](int i) {
            return QStringLiteral("+1555020%1").arg(i, 4, 10, QLatin1Char('0'));
        };
        const auto title = [](int i) { return QStringLiteral("Person %1").arg(i); };
        QString cards;
        for (int i = 0; i < 24; ++i)
            cards += GroupingFixtures::card(QStringLiteral("Person"), QString::number(i), sender(i));
        GroupingFixtures::writeAddressBook(services.home, cards);
        // Newest first: row i is sender i.
        QList<Message> messages;
        for (int i = 0; i < 20; ++i)
            messages.append(message(i + 1, sender(i), now - 1000 - 10 * i));
        services.setMessages(messages);
        ShownList list({480, 600});
        auto* steps = qobject_cast<QAbstractItemModel*>(list.harness.findObject("rowsInSteps"));
        QVERIFY(steps);
        QTRY_VERIFY_WITH_TIMEOUT(steps->property("complete").toBool(), 10000);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 20, 10000);

        // Scrolled so that row 10 is at the top.
        auto* scroll = list.harness.find("groupList");
        scroll->setProperty("contentY", list.rows().at(10)->y());
        list.settle();
        const qreal top = scroll->property("contentY").toReal();
        QVERIFY(top > scroll->height());
        QVERIFY(scroll->property("contentHeight").toReal() > top + 2 * scroll->height());

        // One row a step; each row given marks the event loop, which must run before the next.
        steps->setProperty("slice", 0);
        QStringList given;
        connect(steps, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                given.append(steps->index(row, 0).data(MessageGroupListModel::TitleRole).toString());
            QTimer::singleShot(0, this, [&given] { given.append(QStringLiteral("|")); });
        });
        // A newest sender, two between rows 10 and 11, one after all.
        messages.append({message(21, sender(20), now - 500), message(22, sender(21), now - 1103),
                         message(23, sender(22), now - 1106), message(24, sender(23), now - 5000)});
        services.setMessages(messages);
        services.fetch();
        QTRY_VERIFY_WITH_TIMEOUT(steps->property("complete").toBool(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(given.size(), 8, 10000);
        QCOMPARE(given, (QStringList{title(21), "|", title(22), "|", title(20), "|", title(23), "|"}));

        QStringList titles;
        for (QQuickItem* row : list.rows())
            titles.append(findIn(row, "groupTitle")->property("text").toString());
        QStringList expected{title(20)};
        for (int i = 0; i < 20; ++i) {
            expected.append(title(i));
            if (i == 10)
                expected.append({title(21), title(22)});
        }
        expected.append(title(23));
        QCOMPARE(titles, expected);
        // The new rows asked for drafts, once each; the others had theirs.
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 24, 10000);
        list.settle();
        QStringList senders = services.chat->requestedSenders();
        senders.removeDuplicates();
        QCOMPARE(senders.size(), 24);
    }

    // The rows come from the event loop, not while the list is made, and the list
    // says when its first rows are there (when it has none: once it has loaded).
    void theFirstRowsComeAfterTheListIsMade_data() {
        QTest::addColumn<int>("senders");
        QTest::newRow("five senders") << 5;
        QTest::newRow("none") << 0;
    }
    void theFirstRowsComeAfterTheListIsMade() {
        QFETCH(int, senders);
        Services services;
        services.setMessages(fiveSenders().first(senders));
        services.fetch();
        ViewHarness harness;
        QQmlComponent component(&harness.engine(), viewURL);
        std::unique_ptr<QObject> view(component.create());
        QVERIFY(view);
        auto* steps = view->findChild<QAbstractItemModel*>("rowsInSteps");
        QVERIFY(steps);
        QCOMPARE(steps->rowCount(), 0);
        QVERIFY(!view->property("firstRowsBuilt").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(steps->property("complete").toBool(), 10000);
        QCOMPARE(steps->rowCount(), senders);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("firstRowsBuilt").toBool(), 10000);
    }

    // The rows given are always the source's rows in the source's order, whatever new
    // lists come (senders coming, going, moving) while the rows are still coming.
    void theRowsGivenFollowEveryNewList_data() {
        QTest::addColumn<int>("stepsBetween");
        QTest::newRow("none between the lists") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("every row") << 100;
    }
    void theRowsGivenFollowEveryNewList() {
        QFETCH(int, stepsBetween);
        MessageGroupListModel source;
        RowsInSteps steps;
        QAbstractItemModelTester tester(&steps, QAbstractItemModelTester::FailureReportingMode::QtTest);
        steps.setSlice(0);
        steps.setSource(&source);
        const auto listOf = [](const QString& senders) {
            QList<MessageGroup> groups;
            for (const QChar sender : senders) {
                MessageGroup group;
                group.id = QUuid::createUuid();
                group.sender = sender;
                groups.append(group);
            }
            return groups;
        };
        const auto titles = [](const QAbstractItemModel& model) {
            QStringList result;
            for (int row = 0; row < model.rowCount(); ++row)
                result.append(model.index(row, 0).data(MessageGroupListModel::TitleRole).toString());
            return result;
        };
        for (const char* senders : {"abcdefgh", "hgfedcba", "axbycz", "", "zyxabcd", "dcab", "qdcabr"}) {
            source.setGroups(listOf(senders));
            for (int step = 0; step < stepsBetween; ++step)
                steps.step();
            // In the source's order: what is given is the source's list less some rows.
            const QStringList given = titles(steps);
            QStringList left = titles(source);
            left.removeIf([&given](const QString& title) { return !given.contains(title); });
            QCOMPARE(given, left);
            QCOMPARE(steps.complete(), given.size() == source.rowCount());
        }
        QTRY_VERIFY_WITH_TIMEOUT(steps.complete(), 10000);
        QCOMPARE(titles(steps), titles(source));
    }

    // A list that is going takes its rows back a few at a time, the last first, with
    // the event loop running between the steps, gives no more, and says when it is done.
    void aRetiringListTakesItsRowsDownInSteps() {
        MessageGroupListModel source;
        QList<MessageGroup> groups;
        for (const char* sender : {"a", "b", "c", "d", "e"}) {
            MessageGroup group;
            group.id = QUuid::createUuid();
            group.sender = sender;
            groups.append(group);
        }
        source.setGroups(groups.first(4));
        RowsInSteps steps;
        QAbstractItemModelTester tester(&steps, QAbstractItemModelTester::FailureReportingMode::QtTest);
        steps.setSlice(0);
        steps.setSource(&source);
        QTRY_VERIFY_WITH_TIMEOUT(steps.complete(), 10000);
        QSignalSpy takenBack(&steps, &QAbstractItemModel::rowsRemoved);

        steps.setRetiring(true);
        QCOMPARE(steps.rowCount(), 4);
        QVERIFY(!steps.takenDown());
        // A step of no length takes back one row, and leaves the others to the next steps.
        steps.step();
        QCOMPARE(steps.rowCount(), 3);
        // A sender that comes now is not given.
        source.setGroups(groups);
        QTRY_VERIFY_WITH_TIMEOUT(steps.takenDown(), 10000);
        QCOMPARE(steps.rowCount(), 0);
        QCOMPARE(takenBack.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(takenBack.at(i).at(1).toInt(), 3 - i);
    }

    // The rows of a list that is going stay as they are until they are taken down: a
    // new list gives them no new groups, and none of them asks for drafts again.
    void aListBeingTakenDownTakesNoNewListAndAsksForNothing() {
        Services services;
        services.chat->failRequests = true; // no drafts: a row shown anew would ask again
        services.setMessages(fiveSenders());
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.model->currentConversation().size(), 5, 10000);
        list.settle();
        QTRY_COMPARE_WITH_TIMEOUT(services.chat->requests.size(), 5, 10000);
        const QUuid ada = list.groupId("Ada Lovelace");
        const QList<MessageGroup> held = list.model->messageGroups();

        list.harness.root()->setProperty("retiring", true);
        // The next list comes before the first step takes a row down: the same people.
        services.fetcher->setMessageGroups(services.fetcher->groupMessages(fiveSenders()));
        QCOMPARE(list.groupId("Ada Lovelace"), ada);
        QCOMPARE(list.model->messageGroups(), held);
        QTRY_VERIFY_WITH_TIMEOUT(list.viewState->takenDown(), 10000);
        list.settle();
        QCOMPARE(services.chat->requests.size(), 5);
    }

    // A step that takes a row back deletes the row's items before it ends, so that
    // their deletion counts in the step; what else waits to be deleted waits on.
    void aStepTakingARowBackDeletesThatRowOnly() {
        Services services;
        services.setMessages(fiveSenders());
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 5, 10000);
        auto* steps = list.harness.findObject("rowsInSteps");
        steps->setProperty("slice", 0);
        const QPointer<QQuickItem> last = list.rows().last();
        list.harness.root()->setProperty("retiring", true);
        const QPointer<QObject> bystander = new QObject;
        bystander->deleteLater();

        QVERIFY(QMetaObject::invokeMethod(steps, "step"));
        QVERIFY(!last);
        QCOMPARE(list.rows().size(), 4);
        QVERIFY(bystander);
        delete bystander.data();
    }

    void relativeTimeTexts_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << 0.0 << "0 sec";
        QTest::newRow("a little ahead") << -3.0 << "3 sec";
        QTest::newRow("seconds") << 59.9 << "59 sec";
        QTest::newRow("minutes and seconds") << 61.0 << "1 min, 1 sec";
        QTest::newRow("a round hour") << 7200.0 << "2 hr";
        QTest::newRow("a day and an hour") << 90000.0 << "1 day, 1 hr";
        QTest::newRow("days") << 3 * 86400.0 + 60 << "3 days";
        QTest::newRow("a week and a day") << 8 * 86400.0 << "1 wk, 1 day";
    }
    void relativeTimeTexts() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(ChatViewState::relativeTimeText(seconds), text);
    }

    // A text holds from a span up to the span relativeTimeTextChange() gives, and no
    // further: second by second over the first hours, then across the larger units.
    void aTimeTextHoldsUntilItsChangeAndNoLonger() {
        const auto check = [](double seconds) {
            const double change = ChatViewState::relativeTimeTextChange(seconds);
            const QString text = ChatViewState::relativeTimeText(seconds);
            QVERIFY2(change > seconds, qPrintable(QString::number(seconds)));
            QCOMPARE(ChatViewState::relativeTimeText(std::nextafter(change, 0.0)), text);
            QVERIFY2(ChatViewState::relativeTimeText(change) != text, qPrintable(QString::number(seconds)));
        };
        QString previous = ChatViewState::relativeTimeText(0);
        for (int seconds = 0; seconds < 3 * 3600 + 5; ++seconds) {
            check(seconds + 0.25);
            if (QTest::currentTestFailed())
                return;
            // Nothing changes before the change foretold.
            const QString next = ChatViewState::relativeTimeText(seconds + 1);
            if (next != previous)
                QCOMPARE(ChatViewState::relativeTimeTextChange(seconds), double(seconds + 1));
            previous = next;
        }
        for (const double seconds : {86399.0, 86400.0, 90000.0, 93599.5, 3 * 86400.0 + 60, 604799.0, 604800.0,
                                     8 * 86400.0 + 5, 400 * 86400.0 + 3})
            check(seconds);
        // Ahead of the clock the text counts down: it may change at any time.
        QCOMPARE(ChatViewState::relativeTimeTextChange(-3.0), -3.0);
    }

    // A tick works out again only the times that can read otherwise now: a list of
    // many rows showing hours costs next to nothing a second.
    void aTickWorksOutOnlyTheTimesThatCanChange() {
        double now = 1000000;
        // Ada's time shows seconds, Bob's hours and minutes, Cyd's a day and hours.
        QList<MessageGroup> groups;
        for (const auto& [name, sender, ago] :
             {std::tuple{"Ada", kAda, 125.0}, std::tuple{"Bob", kBob, 7200.5},
              std::tuple{"Cyd", kCyd, 90000.0}}) {
            MessageGroup group;
            group.id = QUuid::createUuid();
            group.sender = sender;
            group.contact = Contact(QString::fromLatin1(name), sender);
            group.messages = {message(1, sender, now - ago)};
            groups.append(group);
        }
        MessageGroupListModel rows;
        rows.setGroups(groups);
        QHash<QString, int> asked;
        rows.setTimeText([&](const MessageGroup& group) {
            ++asked[MessageGroupListModel::title(group)];
            const double since = MessageGroupListModel::lastMessageDate(group).value_or(now);
            return MessageGroupListModel::TimeText{ChatViewState::relativeTimeText(now - since),
                                                   since +
                                                       ChatViewState::relativeTimeTextChange(now - since)};
        });
        const auto texts = [&rows] {
            QStringList texts;
            for (int row = 0; row < rows.rowCount(); ++row)
                texts.append(rows.index(row).data(MessageGroupListModel::LastMessageTimeRole).toString());
            return texts;
        };
        asked.clear();
        for (int i = 0; i < 5; ++i) {
            now += 1;
            rows.refreshTimes(now);
        }
        QCOMPARE(asked, (QHash<QString, int>{{"Ada", 5}}));
        QCOMPARE(texts(), (QStringList{"2 min, 10 sec", "2 hr", "1 day, 1 hr"}));

        // Bob's next minute begins; a day later, every text has moved on.
        asked.clear();
        now += 55;
        rows.refreshTimes(now);
        QCOMPARE(asked, (QHash<QString, int>{{"Ada", 1}, {"Bob", 1}}));
        QCOMPARE(texts(), (QStringList{"3 min, 5 sec", "2 hr, 1 min", "1 day, 1 hr"}));
        now += 86400;
        rows.refreshTimes(now);
        QCOMPARE(texts(), (QStringList{"1 day", "1 day, 2 hr", "2 days, 1 hr"}));
    }

    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "ada lovelace"
                                   << "AD";
        QTest::newRow("one character") << "x"
                                       << "X";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("combining accent is one character")
            << QStringLiteral("e\u0301va") << QStringLiteral("E\u0301V");
        QTest::newRow("emoji") << QStringLiteral("👩‍💻 Ada") << QStringLiteral("👩‍💻 ");
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(MessageGroupListModel::initials(name), initials);
    }

    void rowsOfGroupsWithoutContactOrMessages() {
        MessageGroup stranger;
        stranger.id = QUuid::createUuid();
        stranger.sender = QStringLiteral("+15550000000");
        MessageGroup pictured = stranger;
        pictured.id = QUuid::createUuid();
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        pictured.contact = Contact(QStringLiteral("Pia"), stranger.sender, image);
        pictured.messages = {message(1, stranger.sender, 5)};

        MessageGroupListModel model;
        QAbstractItemModelTester tester(&model);
        model.setGroups({stranger, pictured});
        const QModelIndex first = model.index(0);
        QCOMPARE(first.data(MessageGroupListModel::TitleRole).toString(), stranger.sender);
        QCOMPARE(first.data(MessageGroupListModel::HasContactRole).toBool(), false);
        QVERIFY(!first.data(MessageGroupListModel::LastMessageDateRole).isValid());
        QCOMPARE(ChatViewState().relativeTime(QVariant(), 500), QStringLiteral("0 sec"));
        const QModelIndex second = model.index(1);
        QCOMPARE(second.data(MessageGroupListModel::TitleRole).toString(), QStringLiteral("Pia"));
        QCOMPARE(second.data(MessageGroupListModel::HasImageRole).toBool(), true);
        // Smaller than the avatar already: handed on as it is.
        QCOMPARE(second.data(MessageGroupListModel::AvatarRole).value<QImage>().cacheKey(), image.cacheKey());
        QCOMPARE(second.data(MessageGroupListModel::LastMessageDateRole).toDouble(), 5.0);
    }

    void avatarsAreScaledOncePerPictureAndKeptAcrossLists_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<qreal>("pixelRatio");
        QTest::addColumn<QSize>("avatar");
        QTest::newRow("a hive bubble's picture") << QSize(133, 100) << 1.0 << QSize(47, 36);
        QTest::newRow("at two pixels a point") << QSize(266, 200) << 2.0 << QSize(95, 72);
        QTest::newRow("portrait") << QSize(100, 133) << 1.0 << QSize(36, 47);
        QTest::newRow("small already") << QSize(30, 20) << 1.0 << QSize(30, 20);
    }
    void avatarsAreScaledOncePerPictureAndKeptAcrossLists() {
        QFETCH(QSize, picture);
        QFETCH(qreal, pixelRatio);
        QFETCH(QSize, avatar);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::red);
        MessageGroup pictured;
        pictured.id = QUuid::createUuid();
        pictured.sender = kAda;
        pictured.contact = Contact(QStringLiteral("Ada"), kAda, image);
        MessageGroup plain = pictured;
        plain.contact = Contact(QStringLiteral("Bob"), kBob);

        MessageGroupListModel model;
        model.setPixelRatio(pixelRatio);
        model.setGroups({pictured, plain});
        const QImage first = model.index(0).data(MessageGroupListModel::AvatarRole).value<QImage>();
        QCOMPARE(first.size(), avatar);
        QCOMPARE(first.pixelColor(avatar.width() / 2, avatar.height() / 2), QColor(Qt::red));
        QVERIFY(model.index(1).data(MessageGroupListModel::AvatarRole).value<QImage>().isNull());
        QCOMPARE(model.index(1).data(MessageGroupListModel::HasImageRole).toBool(), false);

        // Every fetch makes new groups of the same people: their avatars are reused.
        MessageGroup again = pictured;
        again.id = QUuid::createUuid();
        model.setGroups({plain, again});
        QCOMPARE(model.index(1).data(MessageGroupListModel::AvatarRole).value<QImage>().cacheKey(),
                 first.cacheKey());
    }

    void aCardPhotoIsDrawnAtTheAvatarsSize() {
        Services services;
        GroupingFixtures::writeAddressBook(
            services.home,
            GroupingFixtures::withPhoto(GroupingFixtures::card("Ada", "Lovelace", kAda),
                                        GroupingFixtures::photo(QSize(1600, 1200), Qt::red, "JPEG")) +
                GroupingFixtures::card("Bob", "Stone", kBob));
        services.setMessages({message(1, kAda, 20), message(2, kBob, 10)});
        ShownList list;
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, 10000);
        list.settle();
        auto* photo = qobject_cast<ContactPhoto*>(findIn(list.row("Ada Lovelace"), "avatarImage"));
        QVERIFY(photo);
        QVERIFY(photo->isVisible());
        // One pixel a point here: the photo covers the 36-point circle and no more.
        QCOMPARE(photo->image().size(), QSize(47, 36));
        QCOMPARE(photo->size(), QSizeF(36, 36));
        QVERIFY(!findIn(list.row("Ada Lovelace"), "initialsAvatar")->isVisible());
        QVERIFY(!findIn(list.row("Bob Stone"), "avatarImage")->isVisible());
        QVERIFY(findIn(list.row("Bob Stone"), "initialsAvatar")->isVisible());
    }

    // A bubble is its text with the padding around it: as tall as the lines the text
    // shows at the bubble's final width, whatever widths the row passed through while
    // it was laid out (one-line texts whose width is not a whole number of pixels
    // once came out a line too tall).
    void bubblesAreAsTallAsTheLinesTheyShow() {
        struct Bubble {
            QString sender;
            QString text;
            int lines;
        };
        const QList<Bubble> bubbles{
            {kAda, "Are we still on for dinner tonight?", 1},
            {kAda, "I can book the table for 8 if that works for you", 1},
            {kBob, "Did you get a chance to look at the slides I sent?", 1},
            {kCyd, "Happy birthday!! Hope you have a great one", 1},
            {kDee, "ok", 1},
            {kEve, QStringLiteral("all work and no play makes a dull day ").repeated(3).trimmed(), 2},
        };
        Services services;
        QList<Message> messages;
        for (const Bubble& bubble : bubbles) {
            Message waiting = message(messages.size() + 1, bubble.sender, 10 + messages.size());
            waiting.attributedBody = bubble.text;
            messages.append(waiting);
        }
        services.setMessages(messages);
        ShownList list({480, 1400});
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 5, 10000);
        list.settle();

        const auto textOf = [](QQuickItem* bubble) { return bubble->childItems().first(); };
        const auto checkHeights = [&] {
            QList<QQuickItem*> shown;
            for (QQuickItem* row : list.rows())
                shown += findAllIn(row, "messageBubble");
            QCOMPARE(shown.size(), bubbles.size());
            // A single word never wraps: its height is the height of one line.
            const auto word = std::find_if(shown.cbegin(), shown.cend(), [&textOf](QQuickItem* bubble) {
                return textOf(bubble)->property("text").toString() == QStringLiteral("ok");
            });
            QVERIFY(word != shown.cend());
            const qreal lineHeight = textOf(*word)->implicitHeight();
            QVERIFY(lineHeight > 0);
            for (QQuickItem* bubble : shown) {
                QQuickItem* text = textOf(bubble);
                const QString shownText = text->property("text").toString();
                const auto expected =
                    std::find_if(bubbles.cbegin(), bubbles.cend(),
                                 [&shownText](const Bubble& b) { return b.text == shownText; });
                QVERIFY(expected != bubbles.cend());
                QCOMPARE(text->property("lineCount").toInt(), expected->lines);
                QCOMPARE(bubble->height(), expected->lines * lineHeight + 2 * Theme::padding());
                QCOMPARE(text->y(), Theme::padding());
            }
        };
        checkHeights();
        if (QTest::currentTestFailed())
            return;
        // Opening a panel lays the row out again.
        list.harness.hover(findAllIn(list.row("Ada Lovelace"), "messageBubble").last());
        list.settle();
        QVERIFY(list.panelShown("Ada Lovelace"));
        checkHeights();
    }

    void everyBubbleHoldsItsText() {
        Services services;
        services.setMessages({message(1, kAda, 10), message(2, kAda, 11), message(3, kAda, 12)});
        ShownList list({480, 900});
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 1, 10000);
        list.settle();
        const QList<QQuickItem*> bubbles = findAllIn(list.row("Ada Lovelace"), "messageBubble");
        QCOMPARE(bubbles.size(), 3);
        for (QQuickItem* bubble : bubbles) {
            QQuickItem* text = bubble->childItems().first();
            QCOMPARE(bubble->width(), text->implicitWidth() + 32);
        }
        // A long message wraps inside the row.
        Message longOne = message(4, kAda, 13);
        longOne.attributedBody = QStringLiteral("all work and no play ").repeated(20);
        services.setMessages({longOne});
        services.fetch();
        QTRY_COMPARE_WITH_TIMEOUT(findAllIn(list.row("Ada Lovelace"), "messageBubble").size(), 1, 10000);
        list.settle();
        QQuickItem* bubble = findIn(list.row("Ada Lovelace"), "messageBubble");
        QQuickItem* replyView = findIn(list.row("Ada Lovelace"), "replyView");
        QCOMPARE(bubble->width(), replyView->width());
        QVERIFY(bubble->height() > 3 * 32);
    }

    // A quick user presses "GHOST" and turns to the hive before the button's action
    // runs: the list and its model are gone by then, and the group is dismissed all
    // the same.
    void aDismissalOutlivesTheList() {
        Services services;
        services.setMessages(fiveSenders());
        auto list = std::make_unique<ShownList>();
        QTRY_COMPARE_WITH_TIMEOUT(list->model->currentConversation().size(), 5, 10000);
        list->settle();
        const QPointer<ChatViewModel> model(list->model);
        list->harness.click(findIn(list->row("Bob Stone"), "dismissButton"));
        list.reset();
        QVERIFY(!model);

        QTRY_COMPARE_WITH_TIMEOUT(services.fetcher->dismissedMessageIDs(), QSet<std::int64_t>{2}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(services.fetcher->messageGroups().size(), 4, 10000);
        QVERIFY(!GroupingFixtures::senders(services.fetcher->messageGroups()).contains(kBob));
        QCOMPARE(services.fetcher->dismissedGroups(), QSet<QString>{kBob});
    }

    // A list as long as a heavy user's still has a thumb that a pointer can
    // take, and the thumb still runs the whole track from the first row to the last.
    void theScrollThumbStaysLongEnoughToGrab() {
        Services services;
        const double now = 1000000;
        ScopedClock clock([now] { return Date(now); });
        manyWaitingPeople(services, 1676, now - 100);
        ShownList list({480, 600});
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 1676, 120000);
        list.settle();

        auto* scroll = list.harness.find("groupList");
        auto* bar = list.harness.find("scrollIndicator");
        auto* thumb = bar->property("contentItem").value<QQuickItem*>();
        // In proportion to the part of the list in sight, the thumb would be a few pixels long.
        const qreal track =
            bar->height() - bar->property("topPadding").toReal() - bar->property("bottomPadding").toReal();
        QVERIFY(bar->property("size").toReal() * track < 5);
        QVERIFY2(thumb->height() >= 24,
                 qPrintable(QStringLiteral("a thumb %1 px long").arg(thumb->height())));
        QCOMPARE(thumb->y(), bar->property("topPadding").toReal());

        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        list.settle();
        QVERIFY(thumb->height() >= 24);
        QCOMPARE(thumb->y() + thumb->height(), bar->height() - bar->property("bottomPadding").toReal());
    }

    // While the rows of a long list still come, the first row answers at once: its
    // GHOST dismisses its sender, and no other row takes the press. The rows a step
    // gives lay at the top of the list, over the first row, until the window drew.
    void theFirstRowAnswersWhileTheRowsStillCome() {
        Services services;
        const double now = 1000000;
        ScopedClock clock([now] { return Date(now); });
        manyWaitingPeople(services, 200, now - 100);
        services.fetch();
        ViewHarness harness;
        QQuickItem* root = harness.load(viewURL, {}, {480, 600});
        auto* steps = harness.findObject("rowsInSteps");
        // One row a step: the steps go on for as long as the test needs.
        steps->setProperty("slice", 0);
        // The list's own fetch is in: no new list shows the button afresh meanwhile.
        ChatViewModel* model = harness.find<ChatViewState>("chatViewState")->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(!model->currentConversation().isEmpty(), 10000);
        QVERIFY(root->property("firstRowsBuilt").toBool());
        QQuickItem* first = findAllIn(root, "groupRow").first();
        QCOMPARE(findIn(first, "groupTitle")->property("text").toString(), QStringLiteral("Person 0"));

        // Right after a step, before the window draws again.
        QVERIFY(QMetaObject::invokeMethod(steps, "step"));
        QVERIFY(!steps->property("complete").toBool());
        harness.click(findIn(first, "dismissButton"));
        for (QQuickItem* row : findAllIn(root, "groupRow"))
            QCOMPARE(findObjectIn<DismissButtonState>(row, "dismissButtonState")->isVisible(), row != first);
        QTRY_COMPARE_WITH_TIMEOUT(services.fetcher->dismissedMessageIDs(), QSet<std::int64_t>{1}, 10000);
    }

    void anEmptyListShowsOnlyThePicker() {
        Services services;
        ShownList list;
        list.settle();
        QVERIFY(list.rows().isEmpty());
        QVERIFY(list.harness.find("stylePicker")->isVisible());
    }
};

VELK_GUI_TEST_MAIN(ChatViewTest)
#include "tst_chatview.moc"
