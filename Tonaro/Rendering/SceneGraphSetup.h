#pragma once

namespace tonaro {

// Sets up what every window of the process draws with; call it before the application object exists. Qt
// Quick draws with OpenGL 3.3 core (the spectrogram view's renderer needs it), into windows with an alpha
// channel and without depth or stencil buffers: the scenes are flat and drawn back to front, and without a
// depth buffer a software rasteriser copies textured rectangles such as the spectrogram picture straight into
// the window instead of running a depth-tested shader over each pixel. A QSG_NO_DEPTH_BUFFER or
// QSG_NO_STENCIL_BUFFER already in the environment is left as it is.
void prepareOpenGLSceneGraph();

} // namespace tonaro
