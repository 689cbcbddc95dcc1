/*
 * Supplies sample sizes, a validity check and a readable text for the layouts in which decoders
 * deliver samples.
 */
#include "UlvicAudio/ProcessingFormat.h"

#include <cmath>
#include <sstream>

namespace ulvic {

std::size_t bytesPerSample(SampleFormat format) {
    switch (format) {
    case SampleFormat::int16:
        return 2;
    case SampleFormat::int32:
    case SampleFormat::float32:
        return 4;
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return 4;
}

bool ProcessingFormat::isValid() const {
    // Positive infinity passes the test for a positive rate, so finiteness is tested as well.
    return channelCount > 0 && std::isfinite(sampleRate) && sampleRate > 0;
}

std::string ProcessingFormat::description() const {
    std::ostringstream text;
    text << channelCount << " ch, " << sampleRate << " Hz, ";
    switch (sampleFormat) {
    case SampleFormat::float32:
        text << "Float32";
        break;
    case SampleFormat::int16:
        text << "Int16";
        break;
    case SampleFormat::int32:
        text << "Int32";
        break;
    }
    text << (interleaved ? ", interleaved" : ", deinterleaved");
    return text.str();
}

} // namespace ulvic
