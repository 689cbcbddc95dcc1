/*
 * Checks plain audio value types: the starting state of a sample buffer, the figures derived from
 * file metadata, and the text and equality of errors. Each test builds its values directly, with
 * no file or decoder, so the paths in them are only strings. The error texts are compared in full,
 * so rewording one in the domain code fails here.
 */
#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/PCMBuffer.h"
#include "TonaroDomain/TonaroError.h"

#include <gtest/gtest.h>

using namespace tonaro;

TEST(PCMBufferTests, StartsZeroedWithNothingValid) {
    PCMBuffer buffer(2, 16384);
    ASSERT_EQ(buffer.channels.size(), 2u);
    for (const auto& channel : buffer.channels) {
        ASSERT_EQ(channel.size(), 16384u);
        EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float sample) { return sample == 0.0f; }));
    }
    // Channels are allocated at full capacity, while frameLength counts the valid frames, so a
    // channel's size() does not tell how much audio it holds.
    EXPECT_EQ(buffer.frameLength, 0);
}

TEST(AudioFileInfoTests, DurationIsZeroWithoutASampleRate) {
    AudioFileInfo info;
    info.path = "/music/album/01 - intro.flac";
    info.frameCount = 441000;
    // Frames alone give 0 rather than the result of a division by zero. Once the rate is set,
    // 441000 / 44100 gives 10 seconds, and half the rate gives 22050 Hz.
    EXPECT_EQ(info.duration(), 0.0);
    info.sampleRate = 44100;
    EXPECT_DOUBLE_EQ(info.duration(), 10.0);
    EXPECT_DOUBLE_EQ(info.nyquistFrequency(), 22050.0);
    EXPECT_EQ(info.fileName(), "01 - intro.flac");
}

TEST(TonaroErrorTests, MessagesAreTheFixedSpanishTexts) {
    struct Case {
        TonaroError error;
        std::string message;
        std::string caseName;
    };
    // Stream indexes count from zero in the code and from one in the text, so invalidStream(2, 2)
    // names pista 3 and -1 names pista 0. The file error shows only the last path component.
    const Case cases[] = {
        {TonaroError::fileNotFound("/home/ana/Música/canción.flac"), "No se encontró el archivo canción.flac.",
         "fileNotFound"},
        {TonaroError::unsupportedFormat("XYZ"), "Formato no soportado: XYZ.", "unsupportedFormat"},
        {TonaroError::unsupportedFormat("?"), "Formato no soportado: ?.", "unsupportedFormat"},
        {TonaroError::invalidStream(2, 2), "La pista 3 no existe (hay 2).", "invalidStream"},
        {TonaroError::invalidStream(-1, 2), "La pista 0 no existe (hay 2).", "invalidStream"},
        {TonaroError::decodingFailed("Error de decodificación (-22)"),
         "No se pudo decodificar el audio: Error de decodificación (-22)", "decodingFailed"},
        {TonaroError::analysisFailed("Parámetros de FFT inválidos"), "Falló el análisis: Parámetros de FFT inválidos",
         "analysisFailed"},
        {TonaroError::exportFailed("disco lleno"), "No se pudo exportar la imagen: disco lleno", "exportFailed"},
        {TonaroError::noAudioStreams(), "El archivo no contiene pistas de audio.", "noAudioStreams"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
        // what() must give the same text as message(); EXPECT_STREQ compares the characters, where
        // EXPECT_EQ would compare pointers.
        EXPECT_STREQ(c.error.what(), c.message.c_str());
        EXPECT_EQ(c.error.caseName(), c.caseName);
    }
}

TEST(TonaroErrorTests, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(TonaroError::noAudioStreams(), TonaroError::noAudioStreams());
    EXPECT_NE(TonaroError::decodingFailed("a"), TonaroError::decodingFailed("b"));
    // The same payload under another case is a different error, and for streams both the index and
    // the total count.
    EXPECT_NE(TonaroError::decodingFailed("a"), TonaroError::analysisFailed("a"));
    EXPECT_EQ(TonaroError::invalidStream(1, 2), TonaroError::invalidStream(1, 2));
    EXPECT_NE(TonaroError::invalidStream(1, 2), TonaroError::invalidStream(1, 3));
}
