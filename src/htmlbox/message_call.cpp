#include "htmlbox/message_call.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <mutex>

#include "htmlbox/open_failure.h"

namespace {

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

MessageAnswerHook& Hook() {
    static MessageAnswerHook hook;
    return hook;
}

constexpr int kAnswerCancel = 2;
constexpr int kVerticalBump = 12;
constexpr int kExclamationOk = 0x30;

// Links, Help and the program's web pages say in the message box why they
// did not open (the reporter sits below the box, so the drawer can use it).
const bool kOpenFailuresShown = [] {
    SetOpenFailureReporter([](const QString& address) {
        ShowHtmlMessage(nullptr, OpenFailureText(address), QStringLiteral("Pelmark"),
                        kExclamationOk);
    });
    return true;
}();

}  // namespace

VelaMessageBoxParams HtmlMessageParams(QWidget* owner, const Markup& text, const QString& caption,
                                       int style) {
    VelaMessageBoxParams params;
    params.owner = owner;
    params.caption = caption;
    params.messageText = text.Text();
    params.style = static_cast<unsigned>(style);
    params.mainArea.effect = kVerticalBump;
    params.mainArea.begin = QColor(253, 236, 81);
    params.mainArea.middle = QColor(254, 243, 169);
    params.mainArea.end = QColor(253, 236, 81);
    return params;
}

void SetMessageAnswerHook(MessageAnswerHook hook) {
    std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

int ShowHtmlMessage(QWidget* owner, const Markup& text, const QString& caption, int style) {
    MessageAnswerHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = Hook();
    }
    if (hook) return hook(text.Text(), style);

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        // No windows to show it in: the text at least reaches the terminal.
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption),
                     qUtf8Printable(MarkupToPlainText(text)));
        return kAnswerCancel;
    }
    if (QThread::currentThread() != app->thread()) {
        // Widgets live on the user-interface thread only: it shows the box,
        // modal as any other, while this thread waits for the answer.
        int answer = kAnswerCancel;
        QPointer<QWidget> guardedOwner(owner);
        QMetaObject::invokeMethod(
            app,
            [&] {
                answer =
                    RunVelaMessageBox(HtmlMessageParams(guardedOwner.data(), text, caption, style));
            },
            Qt::BlockingQueuedConnection);
        return answer;
    }
    return RunVelaMessageBox(HtmlMessageParams(owner, text, caption, style));
}
