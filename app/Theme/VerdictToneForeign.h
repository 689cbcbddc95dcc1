#pragma once

#include "Tonaro/Presentation/VerdictTone.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace tonaro {

// The presenter's verdict tones, named in QML as VerdictTone.Positive …, without the presentation library
// knowing about QML. An object type only because QML gives uppercase names to object types, not to gadgets.
class VerdictToneForeign : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VerdictTone)
    QML_UNCREATABLE("Los tonos del veredicto solo se leen")
    QML_EXTENDED_NAMESPACE(tonaro::VerdictTone)
};

} // namespace tonaro
