// The progress dialog with its transfer thread on the offscreen platform,
// against the scripted loopback server: completed, failed, cancelled, the
// modes without work, and what the dialog shows.

#include "gui/ops/CommDlg.h"
#include "OpsTestSupport.h"
#include "core/net/TftpClient.h"
#include "core/net/TransferCodes.h"
#include "support/FakeTftpServer.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

namespace qel::test {
namespace {

using Clock = std::chrono::steady_clock;

// The server is declared first, so its port is known before the dialog is built, and the dialog is
// destroyed before the context and the server.
struct DialogRun {
    FakeTftpServer server;
    TestContext context;
    std::unique_ptr<TCommDlg> dialog;

    // Japanese is the default, which the tests that check Japanese captions rely on.
    explicit DialogRun(const std::string& language = "Japanese") {
        context.language = language;
        context.port = server.port();
        // The dialog gets context.boxes, so its message boxes are recorded in boxes.messages for
        // the tests to check.
        dialog = std::make_unique<TCommDlg>(context.boxes, context.language);
    }
    // Shows the dialog modally with `mode`; returns TransferState afterwards.
    int exec(std::int32_t mode) { return context.run(*dialog, mode); }
    // Runs `action` on the UI thread after `ms`.
    void after(int ms, std::function<void()> action) {
        // With the dialog as the timer's context object, the action is dropped if the dialog is
        // gone, and otherwise it runs inside the modal loop that exec starts.
        QTimer::singleShot(ms, dialog.get(), std::move(action));
    }
};

TEST(CommDlg, CompletedWriteShowsTheCountAndMovesTheBar) {
    DialogRun run;
    run.context.buffer = patternBytes(3000, 4);
    Bytes written;
    run.server.run([&](FakeTftpServer& s) { s.serveWrite(written); });
    // exec blocks until the dialog closes, and join follows it, so the serving thread has finished
    // before `written` is compared.
    EXPECT_EQ(run.exec(kKindWriteFile), kStateCompleted);
    run.server.join();
    EXPECT_EQ(written, run.context.buffer);
    EXPECT_EQ(run.dialog->Label1()->text(), QString::fromUtf8(" 転送バイト数：3000 バイト"));
    // A write drives the bar to 100; a read leaves it at 0, as the next test checks.
    EXPECT_EQ(run.dialog->ProgressBar1()->value(), 100);
    EXPECT_FALSE(run.dialog->ProgressBar1()->isHidden());
    EXPECT_TRUE(run.context.boxes.messages.empty());
    // On completion the dialog closes itself, and it shows no message box.
    EXPECT_FALSE(run.dialog->isVisible());
    EXPECT_EQ(run.dialog->windowTitle(), QString::fromUtf8("通信ダイアログ"));
    EXPECT_EQ(run.dialog->Button1()->text(), QString::fromUtf8("中止"));
}

TEST(CommDlg, CompletedReadFillsTheBufferAndLeavesTheBarAtZero) {
    DialogRun run("English");
    const Bytes file = patternBytes(1500, 8);
    run.server.run([&](FakeTftpServer& s) { s.serveRead(file); });
    EXPECT_EQ(run.exec(kKindReadParams), kStateCompleted);
    run.server.join();
    EXPECT_EQ(run.context.buffer, file);
    EXPECT_EQ(run.dialog->Label1()->text(), QString::fromUtf8(" Total receive bytes：1500 bytes"));
    EXPECT_EQ(run.dialog->ProgressBar1()->value(), 0);
}

// An error packet leads to two boxes, first the server's text and then the generic failure, both
// with the error icon and OK button.
TEST(CommDlg, ErrorPacketGivesTwoBoxesThroughTheInterfaceAndFails) {
    DialogRun run("English");
    run.context.buffer = patternBytes(100);
    run.server.run([&](FakeTftpServer& s) {
        if (s.awaitRequest()) {
            s.reply(errorPacket(3, "Disk full"));
        }
    });
    EXPECT_EQ(run.exec(kKindWriteParams), kStateFailed);
    run.server.join();
    const auto& boxes = run.context.boxes.messages;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Error received：Disk full");
    EXPECT_EQ(boxes[1].text, "Transfer failed.");
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "Communication err");
        EXPECT_EQ(box.icon, Icon::Error);
        EXPECT_EQ(box.buttons, Buttons::Ok);
    }
    EXPECT_EQ(run.dialog->windowTitle(), QStringLiteral("Transferring"));
    EXPECT_EQ(run.dialog->Button1()->text(), QStringLiteral("Cancel"));
}

// 16777216 bytes is 32768 blocks of 512; the server offers up to 39999 blocks, so the client must
// refuse partway with error 3 instead of an ACK.
TEST(CommDlg, AReceiveIsStoppedPastSixteenMebibytes) {
    // The window and the editor hold what they receive in memory: the
    // printer serves more than 16 MiB and is told to stop.
    DialogRun run("English");
    Bytes answer;
    run.server.run([&](FakeTftpServer& s) {
        if (!s.awaitRequest()) {
            return;
        }
        const Bytes block(512, 0x33);
        for (std::uint32_t n = 1; n < 40000; ++n) {
            const auto number = static_cast<std::uint16_t>(n);
            s.reply(dataPacket(number, block));
            const auto got = s.transfer.receive(3s);
            // Silence for 3 s or anything other than the ACK for this block ends the serving, and
            // the packet that ended it is recorded for the check below.
            if (!got || !isAck(got->bytes, number)) {
                answer = got ? got->bytes : Bytes{};
                return;
            }
        }
    });
    EXPECT_EQ(run.exec(kKindReadParams), kStateFailed);
    run.server.join();
    EXPECT_EQ(answer, errorPacket(3, "File too large"));
    // The buffer never grows past the limit, even though more data was offered.
    EXPECT_LE(run.context.buffer.size(), kWindowReceiveLimit);
    ASSERT_EQ(run.context.boxes.messages.size(), 1u);
    EXPECT_EQ(run.context.boxes.messages[0].text,
              "The file is larger than the limit of 16777216 bytes; the receive was stopped.");
}

// After the first ACK 0, a second port sends another ACK 0 for the same request; the client treats
// this as a failure with its own message.
TEST(CommDlg, AWriteRequestAnsweredTwiceTakesTheFailurePath) {
    DialogRun run("English");
    run.context.buffer = patternBytes(1200, 6);
    run.server.run([&](FakeTftpServer& s) {
        if (!s.awaitRequest()) {
            return;
        }
        LoopbackPort second; // the printer's second session for the same request
        s.reply(ackPacket(0));
        if (s.next()) {
            second.sendTo(ackPacket(0), s.clientAddress, s.clientPort);
            (void)second.receive(2s);
        }
    });
    EXPECT_EQ(run.exec(kKindWriteFile), kStateFailed);
    run.server.join();
    ASSERT_EQ(run.context.boxes.messages.size(), 1u);
    EXPECT_EQ(run.context.boxes.messages[0].text,
              "The write request was answered twice; the printer's copy may be damaged. Send "
              "the file again.");
}

// The click waits until the server has seen the request, so the cancel lands while the client is
// waiting for a reply that never comes.
TEST(CommDlg, CancelEndsTheWaitAtOnceAndTheCancelPacketFollows) {
    DialogRun run;
    std::atomic<bool> requested{false};
    run.server.run([&](FakeTftpServer& s) {
        if (s.awaitRequest()) {
            requested = true; // the printer stays silent
        }
    });
    Clock::time_point clicked{};
    Clock::time_point stateSeen{};
    QObject::connect(run.dialog.get(), &TCommDlg::transferStateChanged, [&](int state) {
        if (state == kStateCancelled) {
            stateSeen = Clock::now();
        }
    });
    // The std::function is captured by reference so the lambda can schedule itself again every 20
    // ms until the request arrives.
    std::function<void()> clickOnceRequested = [&] {
        if (!requested) {
            run.after(20, clickOnceRequested);
            return;
        }
        clicked = Clock::now();
        run.dialog->Button1()->click();
    };
    run.after(20, clickOnceRequested);
    EXPECT_EQ(run.exec(kKindReadParams), kStateCancelled);
    const auto closed = Clock::now();
    run.server.join();
    // A cancelled state within 50 ms shows the click ends the wait at once, without waiting for a
    // receive timeout.
    EXPECT_LT(stateSeen - clicked, std::chrono::milliseconds(50));
    EXPECT_LT(closed - clicked, std::chrono::milliseconds(2500));
    // The dialog closed only after the thread had sent the cancel packet:
    // it is already waiting at the server.
    const auto cancel = run.server.listen.receive(0ms);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->bytes, errorPacket(0, "User cancelled transfer"));
    // A cancel shows no message box.
    EXPECT_TRUE(run.context.boxes.messages.empty());
}

// A kind without a transfer of its own.
constexpr std::int32_t kKindWithoutWork = 99;

// The modes 99 and -1 start no transfer: at 400 ms the dialog is still open with TransferState
// equal to the mode and an empty label, only the button ends it, and nothing reaches the server.
TEST(CommDlg, ModesWithoutWorkWaitForTheCancelButton) {
    for (const std::int32_t mode : {kKindWithoutWork, -1}) {
        SCOPED_TRACE(mode);
        DialogRun run;
        bool stillOpen = false;
        run.after(400, [&] {
            stillOpen = run.dialog->isVisible() && run.dialog->TransferState() == mode &&
                        run.dialog->Label1()->text().isEmpty();
            run.dialog->Button1()->click();
        });
        EXPECT_EQ(run.exec(mode), kStateCancelled);
        EXPECT_TRUE(stillOpen);
        EXPECT_FALSE(run.server.listen.receive(50ms));
    }
}

// The editor's receive (0) and send (1) run the same exchange as the LAN
// operations.
TEST(CommDlg, EditorKindsReadAndWrite) {
    {
        DialogRun run;
        const Bytes file = patternBytes(1300, 3);
        run.server.run([&](FakeTftpServer& s) { s.serveRead(file); });
        EXPECT_EQ(run.exec(kKindEditorRead), kStateCompleted);
        run.server.join();
        EXPECT_EQ(run.context.buffer, file);
    }
    {
        DialogRun run;
        run.context.buffer = patternBytes(700, 5);
        Bytes written;
        run.server.run([&](FakeTftpServer& s) { s.serveWrite(written); });
        EXPECT_EQ(run.exec(kKindEditorWrite), kStateCompleted);
        run.server.join();
        EXPECT_EQ(written, run.context.buffer);
    }
}

// A click before the transfer starts leaves no trace: the state ends as Completed and the whole
// buffer arrives.
TEST(CommDlg, CancelBeforeTheFirstTickIsOverwritten) {
    DialogRun run;
    run.context.buffer = patternBytes(10);
    Bytes written;
    run.server.run([&](FakeTftpServer& s) { s.serveWrite(written); });
    run.after(0, [&] { run.dialog->Button1()->click(); });
    EXPECT_EQ(run.exec(kKindWriteFile), kStateCompleted);
    run.server.join();
    EXPECT_EQ(written, run.context.buffer);
}

// The first transfer leaves the dialog in the completed state, so the second run checks that an
// early close cannot return that stale value.
TEST(CommDlg, ClosingBeforeTheFirstTickCannotReportAnEarlierCompletion) {
    DialogRun run;
    run.context.buffer = patternBytes(10);
    Bytes written;
    run.server.run([&](FakeTftpServer& s) { s.serveWrite(written); });
    ASSERT_EQ(run.exec(kKindWriteFile), kStateCompleted);
    run.server.join();

    // The next transfer: closed (Escape, close box) before it starts. The
    // dialog stays until the transfer has run, so 35 comes from this one.
    written.clear();
    run.server.run([&](FakeTftpServer& s) { s.serveWrite(written); });
    run.after(0, [&] {
        run.dialog->reject();
        run.dialog->close();
    });
    EXPECT_EQ(run.exec(kKindWriteFile), kStateCompleted);
    run.server.join();
    EXPECT_EQ(written, run.context.buffer);
}

// The server waits 300 ms and the close comes at 150 ms, while the transfer is still pending; the
// dialog stays visible and the write still finishes.
TEST(CommDlg, CloseBoxDoesNotStopTheTransfer) {
    DialogRun run;
    run.context.buffer = patternBytes(700);
    Bytes written;
    run.server.run([&](FakeTftpServer& s) {
        std::this_thread::sleep_for(300ms); // a slow printer
        s.serveWrite(written);
    });
    bool openAfterClose = false;
    run.after(150, [&] {
        run.dialog->close();
        openAfterClose = run.dialog->isVisible();
    });
    EXPECT_EQ(run.exec(kKindWriteFile), kStateCompleted);
    run.server.join();
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(written, run.context.buffer);
}

// The left-over label text and bar value are set before showing; at 30 ms the bar is hidden and
// reset to 0, and the label is empty after the cancel.
TEST(CommDlg, DateTimeModeHidesTheBarAndShowingResetsTheDialog) {
    DialogRun run;
    run.context.dateTimeMode = true;
    run.dialog->Label1()->setText(QStringLiteral("left over"));
    run.dialog->ProgressBar1()->setValue(50);
    bool hidden = false;
    bool reset = false;
    run.after(30, [&] {
        hidden = run.dialog->ProgressBar1()->isHidden();
        reset = run.dialog->ProgressBar1()->value() == 0;
    });
    run.after(300, [&] { run.dialog->Button1()->click(); });
    EXPECT_EQ(run.exec(kKindWithoutWork), kStateCancelled);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(reset);
    EXPECT_EQ(run.dialog->Label1()->text(), QString());
}

} // namespace
} // namespace qel::test
