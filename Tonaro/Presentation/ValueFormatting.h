#pragma once

#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The one formatting of every number the user reads: screens, the CSV report, the PNG poster and the command
// line all call these. Fixed-point numbers always use a full stop; grouped integers follow the given locale
// (the user's current locale by default); plain integers are never grouped.
namespace tonaro::ValueFormatting {

// "440 Hz" below 1000 Hz (rounded, halves away from zero); "2 kHz", "2.5 kHz", "11.0 kHz" from 1000 Hz on.
// With `precise` the kHz value always carries one decimal ("2.0 kHz").
QString frequencyLabel(double hertz, bool precise = false);

// A sample rate: the truncated value grouped in the locale, "44.100 Hz" in Spanish.
QString hertzLabel(double hertz, const QLocale& locale = QLocale());

// "-3 dB": rounded, halves away from zero, hyphen-minus for negatives.
QString decibelLabel(float decibels);

// "m:ss", or "m:ss.s" with `precise`; minutes are not wrapped into hours; negative input counts as 0.
QString timeLabel(double seconds, bool precise = false);

// An elapsed time in whole minutes and seconds with abbreviated units, zero units left out: "1 min 5 s",
// "2 min", "7 s"; "0 s" under one second.
QString elapsedLabel(double seconds);

// "1.411 kbps" (rounded kbps, grouped); absent for an absent rate or one below 1 bit per second.
std::optional<QString> kbpsLabel(std::optional<int64_t> bitsPerSecond, const QLocale& locale = QLocale());

// "24 bits"; absent for an absent depth.
std::optional<QString> bitsLabel(std::optional<int64_t> bits);

// "Mono", "Estéreo", "5.1", "7.1", otherwise "N canales".
QString channelsLabel(int64_t channelCount);

// An analysis window as people name it: "Hann", "Hamming", "Blackman-Harris".
QString windowFunctionLabel(WindowFunction window);

// "FLAC · 96.000 Hz · 24 bits · Estéreo", with " · Pista 2 de 2" for the second of two streams.
QString fileSummary(const AudioFileInfo& info, const QLocale& locale = QLocale());

// Axis ticks at 1, 2 or 5 times a power of ten, about `count` of them over lower…upper; empty for an empty or
// non-finite range or a count below 1.
std::vector<double> linearTicks(int count, double lower, double upper);

// 10, 20, 50, 100, 200, 500, … within lower…upper (inclusive); nothing below 10.
std::vector<double> logarithmicTicks(double lower, double upper);

// An integer with the locale's digit grouping ("44.100" in Spanish), four-digit numbers included ("1.411"),
// as the labels read in every locale that groups at all.
QString groupedInteger(qint64 value, const QLocale& locale = QLocale());

// A progress fraction as a whole-number percentage in the locale, "42 %": clamped to 0…1, rounded, halves away
// from zero; anything not a number reads "0 %".
QString percentLabel(double fraction, const QLocale& locale = QLocale());

// printf-style "%.Nf" with a full stop whatever the process locale, exact decimal rounding as printf does.
QString fixedPoint(double value, int decimals);

} // namespace tonaro::ValueFormatting
