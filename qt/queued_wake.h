// A wake-up for the UI thread's event loop that any thread may send: each Wake queues one
// call of the action on the thread the object lives on.
#pragma once

#include <QObject>
#include <functional>

namespace hushtail::qt {

class QueuedWake : public QObject {
    Q_OBJECT
  public:
    // Lives on the thread that creates it, and runs action there.
    explicit QueuedWake(std::function<void()> action, QObject* parent = nullptr);

    // Safe from any thread; does not wait.
    void Wake();

  signals:
    // Queued through a connection made once: the connection owns what the queued call needs,
    // so nothing is handed from thread to thread but the event itself.
    void requested(QPrivateSignal);

  private slots:
    void Run();

  private:
    std::function<void()> action_;
};

}  // namespace hushtail::qt
