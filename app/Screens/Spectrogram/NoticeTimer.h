#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace tonaro {

// Ends each notice of the spectrogram screen a fixed time after it arrived: a new notice (a new serial)
// starts its own full lifetime, and a notice that goes away cancels its countdown. Runs on real time; a test
// switches it to driven time and moves the clock with advance() instead of waiting.
class NoticeTimer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The notice shown, as the view model numbers it; 0 while none is.
    Q_PROPERTY(qint64 serial READ serial WRITE setSerial NOTIFY serialChanged)
    Q_PROPERTY(int lifetime READ lifetime WRITE setLifetime NOTIFY lifetimeChanged)
    Q_PROPERTY(bool driven READ isDriven WRITE setDriven NOTIFY drivenChanged)

  public:
    static constexpr std::chrono::milliseconds defaultLifetime{3000};

    explicit NoticeTimer(QObject* parent = nullptr);

    qint64 serial() const { return serial_; }
    void setSerial(qint64 serial);
    // Milliseconds.
    int lifetime() const { return lifetime_; }
    void setLifetime(int milliseconds);
    bool isDriven() const { return driven_; }
    // Switching keeps the time left of the running countdown.
    void setDriven(bool driven);

    // Moves driven time on by `milliseconds`; nothing on real time.
    Q_INVOKABLE void advance(int milliseconds);

  signals:
    void serialChanged();
    void lifetimeChanged();
    void drivenChanged();
    // The lifetime of the notice `serial` is over.
    void expired(qint64 serial);

  private:
    void restart();
    void expire();

    qint64 serial_ = 0;
    int lifetime_ = static_cast<int>(defaultLifetime.count());
    bool driven_ = false;
    // Driven time left of the running countdown; negative while none runs.
    int remaining_ = -1;
    QTimer realTimer_;
};

} // namespace tonaro
