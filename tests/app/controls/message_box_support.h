#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "htmlbox/vela_message_box.h"

// The box on the screen, if one is shown.
inline CVelaMessageBoxTemplate* OpenBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CVelaMessageBoxTemplate*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Runs `act` on the box as soon as one is shown (polled from the event loop
// that the box itself runs). Deleting the returned timer calls it off.
inline QTimer* WhenBoxShows(std::function<void(CVelaMessageBoxTemplate*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (CVelaMessageBoxTemplate* box = OpenBox()) {
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
    return timer;
}

// Runs `act` on the toolkit's own message box as soon as one is the active
// modal window (polled from the event loop that box runs).
inline QTimer* WhenStandardBoxShows(std::function<void(QMessageBox*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
    return timer;
}

// Whether a beat was left running when its box last had a say, kept past
// the beat itself (the box owns it and is gone once it has answered).
struct TickerState {
    bool running = false;
};

// A beat the test gives by hand.
class ManualTicker : public VelaTicker {
public:
    explicit ManualTicker(std::shared_ptr<TickerState> state) : m_state(std::move(state)) {}
    void Start(int periodMs, std::function<void()> tick) override {
        period = periodMs;
        m_tick = std::move(tick);
        running = m_state->running = true;
    }
    void Stop() override { running = m_state->running = false; }
    void Tick() {
        if (running && m_tick) m_tick();
    }
    int period = 0;
    bool running = false;

private:
    std::shared_ptr<TickerState> m_state;
    std::function<void()> m_tick;
};

// Installs manual beats for every box made while it lives; `last` is the
// beat of the newest box while that box lives, `lastState` what it was left
// at, also once the box is gone.
struct ManualTicks {
    ManualTicks() {
        SetVelaTickerFactory([this] {
            lastState = std::make_shared<TickerState>();
            auto ticker = std::make_unique<ManualTicker>(lastState);
            last = ticker.get();
            return ticker;
        });
    }
    ~ManualTicks() { SetVelaTickerFactory({}); }
    ManualTicker* last = nullptr;
    std::shared_ptr<TickerState> lastState;
};
