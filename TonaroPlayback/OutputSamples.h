#pragma once

#include <QAudioFormat>
#include <QByteArray>

#include <span>

namespace tonaro::OutputSamples {

// The mono `samples` on every channel of `format`, in its sample format, clipped to full scale; appended to
// `bytes`.
void append(std::span<const float> samples, const QAudioFormat& format, QByteArray& bytes);

} // namespace tonaro::OutputSamples
