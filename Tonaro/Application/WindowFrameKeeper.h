#pragma once

#include "Tonaro/Services/WindowFrameStore.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <memory>

namespace tonaro {

// Gives a window, before it is first shown, the frame it was last left with, and keeps its frame whenever it
// is hidden (closing a window hides it) and when save() is called. The size kept is the last one the window
// had while neither maximised, full screen nor minimised, so a window closed maximised opens maximised over
// the size it had before. A size counts once it has lasted settleTime without the window changing state:
// window managers may resize a window just before they report it maximised. A restored size is held within
// the screen's available area and the window's minimum size. Main thread only.
class WindowFrameKeeper : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds settleTime{300};

    WindowFrameKeeper(QWindow& window, QString identifier, std::shared_ptr<WindowFrameStore> store);

    // Stores the window's present frame (nothing once the window is gone).
    void save();
    // The size the window would return to from a maximised state.
    QSize normalSize() const { return normalSize_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void restore();
    void takePendingSize();

    QPointer<QWindow> window_;
    QString identifier_;
    std::shared_ptr<WindowFrameStore> store_;
    QSize normalSize_;
    // The last resize while in no state, until it has settled.
    QSize pendingSize_;
    QTimer settle_;
};

} // namespace tonaro
