#pragma once

#include <QObject>

namespace tonaro {

// A verdict's colour family only; the colours and symbols themselves belong to the visual theme. A gadget so
// that QML can name the tones (VerdictTone.Warning), hence the capitals.
struct VerdictTone {
    Q_GADGET

  public:
    enum class Tone { Positive, Warning, Negative, Neutral };
    Q_ENUM(Tone)
};

} // namespace tonaro
