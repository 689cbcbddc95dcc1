/*
 * Formats frequencies, times, bitrates and other audio values as short labels, and picks round
 * positions for axis ticks. The label functions share a few helpers that round, truncate or group
 * numbers and bring non-finite or huge values into range first. Functions that take a locale use
 * it for digit grouping, while fixed decimals keep a point everywhere. An absent optional input
 * gives an absent label, which the file summary uses to leave that part out.
 */
#include "Tonaro/Presentation/ValueFormatting.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tonaro::ValueFormatting {

namespace {

// Halves away from zero; non-finite values read as 0 and huge ones are clamped, so no caller meets undefined
// conversions.
qint64 roundedInteger(double value) {
    if (!std::isfinite(value))
        return 0;
    // The limit 9.2e18 lies just below the largest 64-bit integer, about 9.223e18, so whatever
    // passes both checks fits the cast.
    const double rounded = std::round(value);
    if (rounded >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

qint64 truncatedInteger(double value) {
    if (!std::isfinite(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

} // namespace

// The largest double has 309 digits before the point, so 400 characters also leave room for a sign
// and some 89 decimals. A longer result makes to_chars report an error, and Qt formats the number
// instead.
QString fixedPoint(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QString groupedInteger(qint64 value, const QLocale& locale) {
    QString text = locale.toString(value);
    // Some locales (Spanish among them) leave four-digit numbers ungrouped; the labels group them like the
    // rest.
    const QString separator = locale.groupSeparator();
    const bool grouping = !(locale.numberOptions() & QLocale::OmitGroupSeparator) && !separator.isEmpty();
    const bool fourDigits = (value >= 1000 && value <= 9999) || (value <= -1000 && value >= -9999);
    // Counting three places from the end keeps a minus sign in front: "-1234" becomes "-1.234"
    // with a dot as separator. The contains() test avoids a second separator where the locale
    // already grouped the number.
    if (grouping && fourDigits && !text.contains(separator))
        text.insert(text.size() - 3, separator);
    return text;
}

QString frequencyLabel(double hertz, bool precise) {
    if (hertz >= 1000.0) {
        const double kilohertz = hertz / 1000.0;
        // Whole kilohertz lose the decimal unless precision is asked for: 48000 gives "48 kHz" or
        // "48.0 kHz", while 44100 gives "44.1 kHz" either way.
        const bool whole = std::isfinite(kilohertz) && kilohertz == std::trunc(kilohertz);
        return fixedPoint(kilohertz, whole && !precise ? 0 : 1) + QStringLiteral(" kHz");
    }
    return QString::number(roundedInteger(hertz)) + QStringLiteral(" Hz");
}

QString hertzLabel(double hertz, const QLocale& locale) {
    return groupedInteger(truncatedInteger(hertz), locale) + QStringLiteral(" Hz");
}

QString percentLabel(double fraction, const QLocale& locale) {
    // NaN is handled first because clamp would pass it through, and rounding it to an integer has
    // no defined result. Infinities are clamped to 0 or 100 %.
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    return locale.toString(static_cast<qint64>(std::lround(clamped * 100.0))) + QStringLiteral(" %");
}

QString decibelLabel(float decibels) {
    return QString::number(roundedInteger(decibels)) + QStringLiteral(" dB");
}

QString timeLabel(double seconds, bool precise) {
    // Written as a negated comparison so that NaN is caught together with zero and negative times.
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        seconds = 0.0;
    const qint64 minutes = truncatedInteger(seconds) / 60;
    // For 125.7 seconds, 2 minutes leave 5.7, giving "2:05.7" when precise and "2:05" otherwise.
    // The padding widths of 4 and 2 keep two digits before the decimal point.
    const double remainder = seconds - static_cast<double>(minutes) * 60.0;
    if (precise)
        return QString::number(minutes) + u':' + fixedPoint(remainder, 1).rightJustified(4, u'0');
    return QString::number(minutes) + u':' +
           QString::number(truncatedInteger(remainder)).rightJustified(2, u'0');
}

QString elapsedLabel(double seconds) {
    const qint64 whole = std::max<qint64>(truncatedInteger(seconds), 0);
    QStringList parts;
    if (whole / 60 > 0)
        parts << QCoreApplication::translate("ValueFormatting", "%1 min").arg(whole / 60);
    // Zero seconds are left out after whole minutes, so 120 reads "2 min", but kept when nothing
    // else was added, so 0 reads "0 s".
    if (whole % 60 > 0 || parts.isEmpty())
        parts << QCoreApplication::translate("ValueFormatting", "%1 s").arg(whole % 60);
    return parts.join(u' ');
}

std::optional<QString> kbpsLabel(std::optional<int64_t> bitsPerSecond, const QLocale& locale) {
    if (!bitsPerSecond || *bitsPerSecond < 1)
        return std::nullopt;
    // Uses 1000 bits per kilobit, so 320000 reads "320 kbps".
    return groupedInteger(roundedInteger(static_cast<double>(*bitsPerSecond) / 1000.0), locale) +
           QStringLiteral(" kbps");
}

std::optional<QString> bitsLabel(std::optional<int64_t> bits) {
    if (!bits)
        return std::nullopt;
    return QCoreApplication::translate("ValueFormatting", "%1 bits").arg(*bits);
}

QString channelsLabel(int64_t channelCount) {
    switch (channelCount) {
    case 1:
        return QCoreApplication::translate("ValueFormatting", "Mono");
    case 2:
        return QCoreApplication::translate("ValueFormatting", "Estéreo");
    case 6:
        return QStringLiteral("5.1");
    case 8:
        return QStringLiteral("7.1");
    default:
        return QCoreApplication::translate("ValueFormatting", "%1 canales").arg(channelCount);
    }
}

QString fileSummary(const AudioFileInfo& info, const QLocale& locale) {
    QStringList parts;
    parts << QString::fromStdString(info.codecName);
    if (auto kbps = kbpsLabel(info.bitrate, locale))
        parts << *kbps;
    parts << hertzLabel(info.sampleRate, locale);
    if (auto bits = bitsLabel(info.bitsPerSample))
        parts << *bits;
    parts << channelsLabel(info.channelCount);
    // The track position appears only when there are several streams. The stored index counts from
    // zero, so 1 is added for display.
    if (info.streamCount >= 2)
        parts << QCoreApplication::translate("ValueFormatting", "Pista %1 de %2")
                     .arg(info.streamIndex + 1)
                     .arg(info.streamCount);
    return parts.join(QStringLiteral(" · "));
}

std::vector<double> linearTicks(int count, double lower, double upper) {
    std::vector<double> ticks;
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(upper - lower > 0.0) || count <= 0)
        return ticks;
    const double raw = (upper - lower) / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = raw / magnitude;
    // Snaps the raw spacing to 1, 2, 5 or 10 times a power of ten. For 0 to 22 with a count of 5,
    // raw is 4.4 and the factor 5, so the ticks are 0, 5, 10, 15 and 20. The count is thus a
    // target, not a promise.
    const double factor = ratio < 1.5 ? 1.0 : ratio < 3.0 ? 2.0 : ratio < 7.0 ? 5.0 : 10.0;
    const double step = magnitude * factor;
    if (!(step > 0.0) || !std::isfinite(step))
        return ticks;
    const double first = std::ceil(lower / step) * step;
    // The small allowance keeps a last tick that rounding has pushed just past the upper end.
    const double limit = upper + 1e-6 * step;
    // Each value from the first by one fused multiply-add, so rounding errors do not accumulate.
    for (int64_t index = 0;; ++index) {
        const double value = std::fma(static_cast<double>(index), step, first);
        if (value > limit)
            break;
        ticks.push_back(value);
    }
    return ticks;
}

std::vector<double> logarithmicTicks(double lower, double upper) {
    std::vector<double> ticks;
    // An infinite upper end must be refused, because the decade loop would never finish.
    if (std::isnan(lower) || !std::isfinite(upper))
        return ticks;
    // Walks the 1-2-5 series from 10 upward, so no tick lies below 10. A range of 20 to 200 gives
    // 20, 50, 100 and 200.
    for (double decade = 10.0; decade <= upper; decade *= 10.0) {
        for (double multiple : {1.0, 2.0, 5.0}) {
            const double value = multiple * decade;
            if (value >= lower && value <= upper)
                ticks.push_back(value);
        }
    }
    return ticks;
}

QString windowFunctionLabel(WindowFunction window) {
    switch (window) {
    case WindowFunction::hann:
        return QStringLiteral("Hann");
    case WindowFunction::hamming:
        return QStringLiteral("Hamming");
    case WindowFunction::blackmanHarris:
        return QStringLiteral("Blackman-Harris");
    }
    return {};
}

} // namespace tonaro::ValueFormatting
