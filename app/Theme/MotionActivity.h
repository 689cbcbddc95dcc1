#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tonaro {

// Whether the idle movements (the aurora's drift, a halo's turn, a symbol's sweep) may run now: one of the
// application's windows is active, shown and not minimised, and the last input to any of its windows, or the
// last change the application reported with noteChange(), is less than quietMilliseconds old. Otherwise the
// movements stand still and a window where nothing changes draws no frames at all. Main thread only.
class MotionActivity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool awake READ awake NOTIFY awakeChanged)
    Q_PROPERTY(int quietMilliseconds READ quietMilliseconds WRITE setQuietMilliseconds NOTIFY
                   quietMillisecondsChanged)

  public:
    static constexpr int defaultQuietMilliseconds = 8000;

    explicit MotionActivity(QObject* parent = nullptr);

    bool awake() const { return awake_; }
    int quietMilliseconds() const { return quietMilliseconds_; }
    void setQuietMilliseconds(int milliseconds);

    // Something on screen changed without input (an analysis progressed, a file opened): the movements
    // wake, or stay awake, as after input.
    Q_INVOKABLE void noteChange();

  signals:
    void awakeChanged();
    void quietMillisecondsChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void reconsider();
    void quietTimeout();
    bool windowInFront() const;

    QElapsedTimer sinceActivity_;
    QTimer quietTimer_;
    int quietMilliseconds_ = defaultQuietMilliseconds;
    bool awake_ = false;
};

} // namespace tonaro
