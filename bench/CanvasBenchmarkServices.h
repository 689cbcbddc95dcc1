#pragma once

// What the canvas benchmarks share: Qt Quick on OpenGL with Mesa's software rasteriser and reduced motion, and
// the view model's services they do not exercise (tests/support's fakes: no file dialogs, no preferences, no
// recent files).

#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "support/FakeFilePicker.h"
#include "support/FakePreferences.h"
#include "support/FakeRecentFiles.h"

#include <QtGlobal>

namespace tonaro::bench {

// Call before the application object exists.
inline void useSoftwareOpenGL() {
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    qputenv("TONARO_REDUCE_MOTION", "1");
    prepareOpenGLSceneGraph();
}

} // namespace tonaro::bench
