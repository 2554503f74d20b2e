// The UI thread's wake-up through a queued signal.
#include "queued_wake.h"

#include <utility>

namespace hushtail::qt {

QueuedWake::QueuedWake(std::function<void()> action, QObject* parent)
    : QObject(parent), action_(std::move(action)) {
    connect(this, &QueuedWake::requested, this, &QueuedWake::Run, Qt::QueuedConnection);
}

void QueuedWake::Wake() {
    emit requested(QPrivateSignal());
}

void QueuedWake::Run() {
    action_();
}

}  // namespace hushtail::qt
