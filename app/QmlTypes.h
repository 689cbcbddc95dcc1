#pragma once

namespace tonaro {

// Makes the C++ types of the window available to QML under "import Tonaro": SpectrogramGLView (creatable),
// SpectrogramViewModel and ViewerCommands (handed in from C++). Call once before loading QML.
void registerQmlTypes();

} // namespace tonaro
