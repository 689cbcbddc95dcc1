#!/usr/bin/env python3
"""Labelled corpus of music-like files and the verdicts Tonaro gives them.

  truth.py generate CACHE SOUNDFONT   writes the pieces as MIDI, renders them and derives every class's files
  truth.py analyse CACHE CLI OUT      runs tonaro-cli on every file at the viewer's and the library's settings
  truth.py score CACHE OUT            prints the confusion tables and the rates

The one table below, CLASSES, names each class, its group, the categories that are right for it and how its
files are made. Every class gets one file per piece (five pieces), from a master with or without a noise bed.
"""

import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import struct
import subprocess
import sys
from pathlib import Path

SECONDS = float(os.environ.get("TRUTH_SECONDS", "20"))
JOBS = int(os.environ.get("TRUTH_JOBS", "2"))

# ---------------------------------------------------------------------------------------------- the classes

GENUINE, SOURCED, UPSAMPLED, PADDED, HONEST, RECODED = (
    "genuine", "lossy-sourced", "upsampled", "padded", "lossy honest", "lossy re-encoded")
OK = {"lossless", "inconclusive"}   # right for genuine audio that may end early on its own
FAKE = {"fakeLossless", "possibleFakeLossless"}
RECODE = {"recoded", "possiblyRecoded"}

# name, group, right categories, recipe (see make_file), rate of the master, noise bed (None: alternate by piece)
CLASSES = [
    ("full band 44.1",          GENUINE, OK, ["pcm", 16], 44100, None),
    ("full band 48",            GENUINE, OK, ["pcm", 16], 48000, None),
    ("24-bit 44.1",             GENUINE, OK, ["pcm", 24], 44100, None),
    ("no dither 16-bit",        GENUINE, OK, ["pcm", 16, "nodither"], 44100, None),
    ("mono",                    GENUINE, OK, ["pcm", 16, "mono"], 44100, None),
    ("very quiet",              GENUINE, OK, ["pcm", 16, "quiet"], 44100, None),
    ("12 dB/oct at 16 kHz",     GENUINE, OK, ["pcm", 16, "lowpass16k"], 44100, None),
    ("old, band-limited 12k",   GENUINE, OK, ["pcm", 16, "old"], 44100, True),
    ("48k→44.1 steep 90 %",     GENUINE, OK, ["resample", 44100, 90], 48000, None),
    ("48k→44.1 steep 95 %",     GENUINE, OK, ["resample", 44100, 95], 48000, None),
    ("48k→44.1 steep 99 %",     GENUINE, OK, ["resample", 44100, 99], 48000, None),
    ("96k→44.1 steep 90 %",     GENUINE, OK, ["resample", 44100, 90], 96000, None),
    ("96k→44.1 steep 95 %",     GENUINE, OK, ["resample", 44100, 95], 96000, None),
    ("96k→44.1 steep 99 %",     GENUINE, OK, ["resample", 44100, 99], 96000, None),
    ("24/96 full band",         GENUINE, {"lossless"}, ["pcm", 24], 96000, True),
    ("24/96 ending gently 20k", GENUINE, OK, ["pcm", 24, "gentle20k"], 96000, False),

    ("MP3 CBR 128",             SOURCED, FAKE, ["lossy", "mp3", "-b 128"], 44100, None),
    ("MP3 CBR 192",             SOURCED, FAKE, ["lossy", "mp3", "-b 192"], 44100, None),
    ("MP3 CBR 256",             SOURCED, FAKE, ["lossy", "mp3", "-b 256"], 44100, None),
    ("MP3 CBR 320",             SOURCED, FAKE, ["lossy", "mp3", "-b 320"], 44100, None),
    ("MP3 VBR V0",              SOURCED, FAKE, ["lossy", "mp3", "-V 0"], 44100, None),
    ("MP3 VBR V2",              SOURCED, FAKE, ["lossy", "mp3", "-V 2"], 44100, None),
    ("MP3 VBR V5",              SOURCED, FAKE, ["lossy", "mp3", "-V 5"], 44100, None),
    ("MP3 256 at 48k",          SOURCED, FAKE, ["lossy", "mp3", "-b 256"], 48000, None),
    ("MP3 320 into 24-bit",     SOURCED, FAKE, ["lossy", "mp3", "-b 320", 24], 44100, None),
    ("AAC 128",                 SOURCED, FAKE, ["lossy", "aac", "128k"], 44100, None),
    ("AAC 192",                 SOURCED, FAKE, ["lossy", "aac", "192k"], 44100, None),
    ("AAC 256",                 SOURCED, FAKE, ["lossy", "aac", "256k"], 44100, None),
    ("AAC 192 at 48k",          SOURCED, FAKE, ["lossy", "aac", "192k"], 48000, None),
    ("AAC 256 into 24-bit",     SOURCED, FAKE, ["lossy", "aac", "256k", 24], 44100, None),
    ("Opus 64",                 SOURCED, FAKE, ["lossy", "opus", "64"], 44100, None),
    ("Opus 96",                 SOURCED, FAKE, ["lossy", "opus", "96"], 44100, None),
    ("Opus 128",                SOURCED, FAKE, ["lossy", "opus", "128"], 44100, None),
    ("Opus 192",                SOURCED, FAKE, ["lossy", "opus", "192"], 48000, None),
    ("Vorbis q2",               SOURCED, FAKE, ["lossy", "vorbis", "2"], 44100, None),
    ("Vorbis q5",               SOURCED, FAKE, ["lossy", "vorbis", "5"], 44100, None),
    ("Vorbis q8",               SOURCED, FAKE, ["lossy", "vorbis", "8"], 44100, None),
    ("MP2 192 (ffmpeg)",        SOURCED, FAKE, ["lossy", "mp2", "192k"], 44100, None),
    ("MP2 256 (twolame)",       SOURCED, FAKE, ["lossy", "twolame", "256"], 44100, None),
    ("MP2 384 at 48k",          SOURCED, FAKE, ["lossy", "twolame", "384"], 48000, None),
    ("Opus 128 → MP3 192",      SOURCED, FAKE, ["lossy2", "opus", "128", "mp3", "-b 192"], 44100, None),
    ("MP3 192 → AAC 192",       SOURCED, FAKE, ["lossy2", "mp3", "-b 192", "aac", "192k"], 44100, None),
    ("half from MP3 128",       SOURCED, {"partiallyLossy"}, ["mixed", "-b 128", 0.5], 44100, None),
    ("a third from MP3 192",    SOURCED, {"partiallyLossy"}, ["mixed", "-b 192", 0.34], 44100, None),
    ("MP3 192 into 96k/24",     SOURCED, FAKE | {"upsampled"}, ["lossyup", "-b 192", 96000], 44100, None),

    ("44.1 → 88.2",             UPSAMPLED, {"upsampled"}, ["upsample", 88200], 44100, None),
    ("44.1 → 96",               UPSAMPLED, {"upsampled"}, ["upsample", 96000], 44100, None),
    ("44.1 → 192",              UPSAMPLED, {"upsampled"}, ["upsample", 192000], 44100, None),
    ("48 → 96",                 UPSAMPLED, {"upsampled"}, ["upsample", 96000], 48000, None),
    ("16 in 24 bits",           PADDED, {"losslessPadded"}, ["padded"], 44100, None),

    ("MP3 128 file",            HONEST, {"lossyHonest"}, ["file", "mp3", "-b 128"], 44100, None),
    ("MP3 192 file",            HONEST, {"lossyHonest"}, ["file", "mp3", "-b 192"], 44100, None),
    ("MP3 320 file",            HONEST, {"lossyHonest"}, ["file", "mp3", "-b 320"], 44100, None),
    ("MP3 V2 file",             HONEST, {"lossyHonest"}, ["file", "mp3", "-V 2"], 44100, None),
    ("AAC 128 file",            HONEST, {"lossyHonest"}, ["file", "aac", "128k"], 44100, None),
    ("AAC 256 file",            HONEST, {"lossyHonest"}, ["file", "aac", "256k"], 44100, None),
    ("Opus 96 file",            HONEST, {"lossyHonest"}, ["file", "opus", "96"], 48000, None),
    ("Opus 128 file",           HONEST, {"lossyHonest"}, ["file", "opus", "128"], 44100, None),
    ("Opus 160 file",           HONEST, {"lossyHonest"}, ["file", "opus", "160"], 48000, None),
    ("Vorbis q3 file",          HONEST, {"lossyHonest"}, ["file", "vorbis", "3"], 44100, None),
    ("Vorbis q6 file",          HONEST, {"lossyHonest"}, ["file", "vorbis", "6"], 44100, None),
    ("MP2 192 file",            HONEST, {"lossyHonest"}, ["file", "mp2", "192k"], 44100, None),
    ("MP2 256 file",            HONEST, {"lossyHonest"}, ["file", "twolame", "256"], 44100, None),
    ("MP3 128 → 320 file",      RECODED, RECODE, ["refile", "mp3", "-b 128", "mp3", "-b 320"], 44100, None),
    ("AAC 128 → 256 file",      RECODED, RECODE, ["refile", "aac", "128k", "aac", "256k"], 44100, None),
    ("MP3 128 → AAC 256 file",  RECODED, RECODE, ["refile", "mp3", "-b 128", "aac", "256k"], 44100, None),
]

SUSPICIOUS = {"losslessPadded", "fakeLossless", "possibleFakeLossless", "partiallyLossy", "upsampled",
              "recoded", "possiblyRecoded", "lowSampleRate"}
CATEGORIES = [("lossless", "genu"), ("losslessPadded", "pad"), ("fakeLossless", "fake"),
              ("possibleFakeLossless", "fake?"), ("partiallyLossy", "mix"), ("upsampled", "ups"),
              ("lossyHonest", "hon"), ("recoded", "rec"), ("possiblyRecoded", "rec?"),
              ("lowSampleRate", "lowSR"), ("inconclusive", "inc"), (None, "none")]

# ---------------------------------------------------------------------------------------------- MIDI

def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self):
        self.events = []  # (tick, order, bytes): note-offs sort before note-ons at the same tick

    def add(self, tick, data, order=1):
        self.events.append((int(tick), order, bytes(data)))

    def program(self, channel, program):
        self.add(0, [0xC0 | channel, program], 0)

    def control(self, tick, channel, number, value):
        self.add(tick, [0xB0 | channel, number, max(0, min(127, int(value)))], 0)

    def note(self, tick, channel, pitch, length, velocity):
        velocity = max(1, min(127, int(velocity)))
        self.add(tick, [0x90 | channel, pitch, velocity], 2)
        self.add(tick + max(1, int(length)), [0x80 | channel, pitch, 0], 0)

    def encode(self):
        body, last = bytearray(), 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += vlq(tick - last) + data
            last = tick
        body += vlq(0) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def midi_bytes(tracks, tempo_bpm, tpq=480):
    tempo = Track()
    tempo.add(0, b"\xff\x51\x03" + struct.pack(">I", int(60_000_000 / tempo_bpm))[1:], 0)
    chunks = [tempo] + tracks
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), tpq) + b"".join(t.encode() for t in chunks)


Q = 480  # ticks per quarter note
CHORDS = {"C": [60, 64, 67], "Am": [57, 60, 64], "F": [53, 57, 60], "G": [55, 59, 62], "Em": [52, 55, 59],
          "Dm": [50, 53, 57], "E": [52, 56, 59], "D": [50, 54, 57], "A": [57, 61, 64], "Bm": [59, 62, 66]}


def bars_for(tempo, beats_per_bar=4):
    return int((SECONDS + 3) / (60.0 / tempo * beats_per_bar)) + 1


def piano(rng):
    tempo, song = 80, ["C", "Am", "F", "G", "Em", "Am", "Dm", "G"]
    t = Track()
    t.program(0, 0)
    bars = bars_for(tempo)
    for bar in range(bars):
        chord, start = CHORDS[song[bar % len(song)]], bar * 4 * Q
        fade = 1.0 - 0.5 * bar / bars
        t.control(start, 0, 64, 127)
        t.control(start + 4 * Q - 20, 0, 64, 0)
        for i, pitch in enumerate([chord[0] - 24, chord[2] - 24, chord[0] - 12, chord[1] - 12] * 2):
            t.note(start + i * Q // 2, 0, pitch, Q // 2, (55 + rng.randint(0, 15)) * fade)
        for beat in range(4):
            pitch = rng.choice(chord) + 24 + rng.choice([0, 0, 2, -1])
            t.note(start + beat * Q, 0, pitch, Q, (95 + rng.randint(0, 25)) * fade)
            t.note(start + beat * Q + Q // 2, 0, pitch + 12, Q // 2, (85 + rng.randint(0, 25)) * fade)
    return midi_bytes([t], tempo)


def quartet(rng):
    tempo, song = 66, ["Dm", "Am", "Bm", "F", "C", "G", "Am", "E"]
    tracks, programs = [], [40, 40, 41, 42]
    for voice, program in enumerate(programs):
        t = Track()
        t.program(voice, program)
        tracks.append(t)
    for bar in range(bars_for(tempo)):
        chord, start = CHORDS[song[bar % len(song)]], bar * 4 * Q
        for voice, t in enumerate(tracks):
            for step in range(8):  # expression swells within the bar
                t.control(start + step * Q // 2, voice, 11, 70 + 40 * (1 - abs(step - 4) / 4))
            base = [chord[2] + 12, chord[0] + 12, chord[1], chord[0] - 12][voice]
            if voice == 0:
                for half in range(2):
                    t.note(start + half * 2 * Q, voice, base + rng.choice([0, 2, 3, -2]), 2 * Q, 80)
            else:
                t.note(start, voice, base, 4 * Q, 70)
    return midi_bytes(tracks, tempo)


def rock(rng):
    tempo, song = 124, ["E", "C", "D", "A"]
    drums, bass, guitar, lead = Track(), Track(), Track(), Track()
    bass.program(1, 34)
    guitar.program(2, 30)
    lead.program(3, 29)
    for bar in range(bars_for(tempo)):
        chord, start = CHORDS[song[bar % len(song)]], bar * 4 * Q
        if bar % 4 == 0:
            drums.note(start, 9, 49, Q, 110)
        for eighth in range(8):
            tick = start + eighth * Q // 2
            drums.note(tick, 9, 42, Q // 4, 70 + rng.randint(0, 30))
            if eighth in (0, 4, 5):
                drums.note(tick, 9, 36, Q // 2, 115)
            if eighth in (2, 6):
                drums.note(tick, 9, 38, Q // 2, 110)
            bass.note(tick, 1, chord[0] - 24, Q // 2 - 10, 100)
            guitar.note(tick, 2, chord[0] - 12, Q // 2 - 10, 95)
            guitar.note(tick, 2, chord[0] - 5, Q // 2 - 10, 95)
        if bar % 2 == 1:
            for beat in range(4):
                lead.note(start + beat * Q, 3, rng.choice(chord) + 12, Q, 90)
    return midi_bytes([drums, bass, guitar, lead], tempo)


def folk(rng):
    tempo, song = 92, ["G", "Em", "C", "D"]
    guitar, voice = Track(), Track()
    guitar.program(0, 25)
    voice.program(1, 53)
    guitar.control(0, 0, 7, 80)
    voice.control(0, 1, 7, 85)
    for bar in range(bars_for(tempo)):
        chord, start = CHORDS[song[bar % len(song)]], bar * 4 * Q
        pattern = [chord[0] - 12, chord[2] - 12, chord[1], chord[2], chord[0] + 12, chord[2], chord[1], chord[2] - 12]
        for i, pitch in enumerate(pattern):
            guitar.note(start + i * Q // 2, 0, pitch, Q, 45 + rng.randint(0, 15))
        for half in range(2):
            voice.note(start + half * 2 * Q + Q // 4, 1, rng.choice(chord) + 12, 2 * Q - Q // 4, 55 + rng.randint(0, 10))
    return midi_bytes([guitar, voice], tempo)


def electronic(rng):
    tempo, song = 128, ["Am", "F", "C", "G"]
    drums, bass, lead, pad = Track(), Track(), Track(), Track()
    bass.program(1, 38)
    lead.program(2, 81)
    pad.program(3, 90)
    for bar in range(bars_for(tempo)):
        chord, start = CHORDS[song[bar % len(song)]], bar * 4 * Q
        for p in chord:
            pad.note(start, 3, p, 4 * Q, 70)
        for six in range(16):
            tick = start + six * Q // 4
            drums.note(tick, 9, 42 if six % 4 != 2 else 46, Q // 8, 60 + rng.randint(0, 40))
            if six % 4 == 0:
                drums.note(tick, 9, 36, Q // 2, 120)
            if six in (4, 12):
                drums.note(tick, 9, 39, Q // 4, 105)
            lead.note(tick, 2, chord[six % 3] + 12 + 12 * (six // 8), Q // 4 - 5, 85)
        for eighth in range(8):
            bass.note(start + eighth * Q // 2, 1, chord[0] - 24, Q // 2 - 20, 105)
    return midi_bytes([drums, bass, lead, pad], tempo)


PIECES = [("piano", piano), ("quartet", quartet), ("rock", rock), ("folk", folk), ("electronic", electronic)]

# ---------------------------------------------------------------------------------------------- rendering


def run(*command):
    result = subprocess.run([str(c) for c in command], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, command))}\n{result.stderr.decode(errors='replace')[-2000:]}")


def ffmpeg(*args):
    run("ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args)


def master(work, soundfont, piece, rate, noisy):
    """A float WAV of the piece at `rate`, SECONDS long with a natural fade, optionally over a noise bed."""
    name, compose = PIECES[piece]
    out = work / "masters" / f"{name}-{rate}-{'hiss' if noisy else 'dry'}.wav"
    if out.exists():
        return out
    out.parent.mkdir(parents=True, exist_ok=True)
    dry = work / "masters" / f"{name}-{rate}-dry.wav"
    if not dry.exists():
        mid = work / "masters" / f"{name}.mid"
        if not mid.exists():
            mid.write_bytes(compose(random.Random(piece * 7919 + 1)))
        raw = work / "masters" / f"{name}-{rate}-raw.wav"
        run("fluidsynth", "-ni", "-q", "-g", "0.5", "-r", rate, "-O", "float", "-T", "wav", "-F", raw, soundfont, mid)
        tmp = dry.with_suffix(".tmp.wav")
        run("sox", raw, "-e", "floating-point", "-b", "32", tmp, "trim", "0", SECONDS, "fade", "t", "0.05",
            SECONDS, "2.5", "gain", "-n", "-1")
        tmp.rename(dry)
        raw.unlink()
    if noisy:
        # Tape hiss about 18 dB over a 16-bit dither floor, and a little low-frequency room noise.
        hiss = work / "masters" / f"hiss-{rate}.wav"
        if not hiss.exists():
            tmp = hiss.with_suffix(".tmp.wav")
            run("sox", "-n", "-r", rate, "-c", "2", "-e", "floating-point", "-b", "32", tmp,
                "synth", SECONDS, "whitenoise", "vol", "0.00022")
            room = hiss.with_suffix(".room.wav")
            run("sox", "-n", "-r", rate, "-c", "2", "-e", "floating-point", "-b", "32", room,
                "synth", SECONDS, "brownnoise", "vol", "0.0006")
            run("sox", "-m", "-v", "1", tmp, "-v", "1", room, hiss)
            tmp.unlink()
            room.unlink()
        tmp = out.with_suffix(".tmp.wav")
        run("sox", "-m", "-v", "1", dry, "-v", "1", hiss, "-e", "floating-point", "-b", "32", tmp)
        tmp.rename(out)
    return out


def cd_copy(work, source):
    """The master as a 16-bit dithered WAV, what an encoder would be given."""
    out = source.with_name(source.stem + "-16.wav")
    if not out.exists():
        tmp = out.with_suffix(".tmp.wav")
        run("sox", source, "-b", "16", tmp)
        tmp.rename(out)
    return out


def encode(codec, setting, source, out_base):
    """Encodes a 16-bit WAV; returns the lossy file."""
    if codec == "mp3":
        out = out_base.with_suffix(".mp3")
        run("lame", "--quiet", *setting.split(), source, out)
    elif codec == "aac":
        out = out_base.with_suffix(".m4a")
        ffmpeg("-i", source, "-c:a", "aac", "-b:a", setting, out)
    elif codec == "opus":
        out = out_base.with_suffix(".opus")
        run("opusenc", "--quiet", "--bitrate", setting, source, out)
    elif codec == "vorbis":
        out = out_base.with_suffix(".ogg")
        run("oggenc", "--quiet", "-q", setting, "-o", out, source)
    elif codec == "mp2":
        out = out_base.with_suffix(".mp2")
        ffmpeg("-i", source, "-c:a", "mp2", "-b:a", setting, out)
    elif codec == "twolame":
        out = out_base.with_suffix(".mp2")
        run("twolame", "--quiet", "-b", setting, source, out)
    else:
        raise ValueError(codec)
    return out


def decode(lossy, out_wav, rate=None):
    """Decodes to a float WAV, at `rate` if given (Opus decodes at 48 kHz)."""
    args = ["-i", lossy, "-c:a", "pcm_f32le"]
    if rate:
        args += ["-af", f"aresample={rate}:resampler=soxr:precision=28"]
    ffmpeg(*args, out_wav)
    return out_wav


def to_flac(source, out, bits, *effects, dither=True):
    run("sox", source, *([] if dither else ["-D"]), "-b", bits, out, *effects)


def make_file(work, soundfont, name, recipe, rate, noisy, piece, out_dir):
    """Writes one class's file for one piece; returns its path."""
    slug = "".join(ch if ch.isalnum() else "_" for ch in name).strip("_")
    base = out_dir / f"{slug}-{PIECES[piece][0]}"
    scratch = work / "scratch" / base.name
    scratch.mkdir(parents=True, exist_ok=True)
    src = master(work, soundfont, piece, rate, noisy)
    kind, args = recipe[0], recipe[1:]
    try:
        if kind == "pcm":
            bits, options = args[0], args[1:]
            effects, dither = [], "nodither" not in options
            if "mono" in options:
                effects += ["remix", "-"]
            if "quiet" in options:
                effects += ["gain", "-38"]
            if "lowpass16k" in options:
                effects += ["lowpass", "16000"]
            if "old" in options:
                effects += ["lowpass", "11000", "lowpass", "11000", "lowpass", "13000"]
            if "gentle20k" in options:
                effects += ["lowpass", "15000", "lowpass", "17000"]
            out = base.with_suffix(".flac")
            to_flac(src, out, bits, *effects, dither=dither)
        elif kind == "resample":
            out = base.with_suffix(".flac")
            to_flac(src, out, 16, "rate", "-v", "-b", args[1], args[0])
        elif kind in ("lossy", "lossy2"):
            lossy = encode(args[0], args[1], cd_copy(work, src), scratch / "first")
            if kind == "lossy2":
                second = cd_copy(work, decode(lossy, scratch / "first.wav", rate))
                lossy = encode(args[2], args[3], second, scratch / "second")
                bits = 16
            else:
                bits = args[2] if len(args) > 2 else 16
            # A decoded Opus stays at 48 kHz for even pieces, as many converters leave it.
            keep48 = args[0] == "opus" and kind == "lossy" and piece % 2 == 0
            wav = decode(lossy, scratch / "decoded.wav", None if keep48 else rate)
            out = base.with_suffix(".flac")
            to_flac(wav, out, bits)
        elif kind == "mixed":
            lossy = encode("mp3", args[0], cd_copy(work, src), scratch / "part")
            wav = decode(lossy, scratch / "part.wav", rate)
            split = SECONDS * args[1]
            run("sox", wav, scratch / "a.wav", "trim", "0", split)
            run("sox", src, scratch / "b.wav", "trim", split)
            out = base.with_suffix(".flac")
            run("sox", scratch / "a.wav", scratch / "b.wav", "-b", "16", out)
        elif kind == "lossyup":
            lossy = encode("mp3", args[0], cd_copy(work, src), scratch / "first")
            wav = decode(lossy, scratch / "decoded.wav", rate)
            out = base.with_suffix(".flac")
            to_flac(wav, out, 24, "rate", "-v", args[1])
        elif kind == "upsample":
            out = base.with_suffix(".flac")
            to_flac(cd_copy(work, src), out, 24, "rate", "-v", args[0])
        elif kind == "padded":
            out = base.with_suffix(".flac")
            to_flac(cd_copy(work, src), out, 24)
        elif kind == "file":
            lossy = encode(args[0], args[1], cd_copy(work, src), scratch / "file")
            out = base.with_suffix(lossy.suffix)
            shutil.copyfile(lossy, out)
        elif kind == "refile":
            lossy = encode(args[0], args[1], cd_copy(work, src), scratch / "first")
            again = cd_copy(work, decode(lossy, scratch / "first.wav", rate))
            lossy = encode(args[2], args[3], again, scratch / "second")
            out = base.with_suffix(lossy.suffix)
            shutil.copyfile(lossy, out)
        else:
            raise ValueError(kind)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return out


def generator_key():
    # Only the part that makes the files: changing the analysis or the scoring keeps the corpus.
    source = Path(__file__).read_text()
    text = (source[:source.index("# " + "-" * 94 + " analysis")] + str(SECONDS)).encode()
    text += Path(os.environ.get("TRUTH_SOUNDFONT", "")).name.encode()
    return hashlib.sha256(text).hexdigest()[:12]


def generate(cache, soundfont):
    os.environ["TRUTH_SOUNDFONT"] = soundfont
    cache = Path(cache)
    corpus = cache / f"corpus-{generator_key()}"
    manifest = corpus / "manifest.json"
    if manifest.exists():
        print(f"corpus: {corpus} (cached)", file=sys.stderr)
        return
    files = corpus / "files"
    files.mkdir(parents=True, exist_ok=True)
    # Masters first (several classes share each), then every file.
    needed = {(p, rate, noisy if noisy is not None else bool((p + index) % 2))
              for index, (_, _, _, _, rate, noisy) in enumerate(CLASSES) for p in range(len(PIECES))}
    needed |= {(p, rate, False) for p, rate, _ in needed}
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        # In phases, so that no two threads make the same shared file.
        list(pool.map(lambda key: master(corpus, soundfont, *key), sorted(k for k in needed if not k[2])))
        for rate in sorted({k[1] for k in needed if k[2]}):
            master(corpus, soundfont, next(k[0] for k in needed if k[1] == rate and k[2]), rate, True)
        list(pool.map(lambda key: master(corpus, soundfont, *key), sorted(k for k in needed if k[2])))
        list(pool.map(lambda key: cd_copy(corpus, master(corpus, soundfont, *key)), sorted(needed)))
        jobs = []
        for index, (name, group, right, recipe, rate, noisy) in enumerate(CLASSES):
            for p in range(len(PIECES)):
                bed = noisy if noisy is not None else bool((p + index) % 2)
                jobs.append(((name, group, sorted(right), PIECES[p][0], bed),
                             pool.submit(make_file, corpus, soundfont, name, recipe, rate, bed, p, files)))
        entries = []
        for (name, group, right, piece, bed), job in jobs:
            path = job.result()
            entries.append({"file": str(path), "class": name, "group": group, "right": right, "piece": piece,
                            "noiseBed": bed})
    manifest.write_text(json.dumps(entries, ensure_ascii=False, indent=1))
    print(f"corpus: {corpus} ({len(entries)} files)", file=sys.stderr)


def corpus_dir(cache):
    return Path(cache) / f"corpus-{generator_key()}"

# ---------------------------------------------------------------------------------------------- analysis

SETTINGS = [("viewer", []), ("library", ["--batch-settings"])]


def analyse(cache, cli, out):
    entries = json.loads((corpus_dir(cache) / "manifest.json").read_text())
    out = Path(out)

    def one(task):
        entry, label, options = task
        result = subprocess.run([cli, "analyze", "--json", *options, entry["file"]], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        try:
            data = json.loads(result.stdout)
        except ValueError:
            data = {"error": result.stdout.decode(errors="replace")}
        return dict(entry, setting=label, result=data)

    tasks = [(e, label, options) for e in entries for label, options in SETTINGS]
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        rows = list(pool.map(one, tasks))
    out.write_text("\n".join(json.dumps(r, ensure_ascii=False) for r in rows) + "\n")

# ---------------------------------------------------------------------------------------------- scoring


def category_of(row):
    presentation = row["result"].get("presentation")
    return presentation["category"] if presentation else None


def score(out):
    rows = [json.loads(line) for line in Path(out).read_text().splitlines() if line.strip()]
    order = [c[0] for c in CLASSES]
    for label, _ in SETTINGS:
        mine = [r for r in rows if r["setting"] == label]
        print(f"\n### {label} settings ({len(mine)} files)\n")
        header = "| class | group | n | " + " | ".join(short for _, short in CATEGORIES) + " | right |"
        print(header)
        print("|" + "---|" * (header.count("|") - 1))
        for name in order:
            these = [r for r in mine if r["class"] == name]
            if not these:
                continue
            counts = [sum(1 for r in these if category_of(r) == cat) for cat, _ in CATEGORIES]
            right = sum(1 for r in these if category_of(r) in r["right"])
            cells = " | ".join(str(c) if c else "·" for c in counts)
            print(f"| {name} | {these[0]['group']} | {len(these)} | {cells} | {right}/{len(these)} |")
        print()
        flagged = lambda rs: sum(1 for r in rs if category_of(r) in SUSPICIOUS)
        for group, what in [(GENUINE, "false positives on genuine"), (SOURCED, "lossy-sourced flagged"),
                            (UPSAMPLED, "upsampled flagged"), (PADDED, "padded flagged"),
                            (HONEST, "honest lossy files flagged"), (RECODED, "re-encoded lossy files flagged")]:
            rs = [r for r in mine if r["group"] == group]
            if rs:
                print(f"- {what}: {flagged(rs)}/{len(rs)} = {100.0 * flagged(rs) / len(rs):.1f} %")
        right = sum(1 for r in mine if category_of(r) in r["right"])
        print(f"- exact category: {right}/{len(mine)} = {100.0 * right / len(mine):.1f} %")
        wrong_label = [r for r in mine if r["group"] in (HONEST, RECODED) and category_of(r) in r["right"]
                       and not label_fits(r)]
        if wrong_label:
            print(f"- right category but a bit-rate class far from the declared one: {len(wrong_label)}")


def label_fits(row):
    """For lossy files: the class shown is within one step of the declared bit rate (re-encodes excepted)."""
    quality = row["result"].get("quality") or {}
    verdict = quality.get("verdict", {})
    if verdict.get("case") != "lossy" or not verdict.get("honest") or not quality.get("declaredBitrate"):
        return True
    classes = ["veryLow", "low", "standard", "good", "high", "veryHigh"]
    rate = quality["declaredBitrate"] * (2 if (row["result"].get("info") or {}).get("channelCount") == 1 else 1)
    limits = [80000, 112000, 150000, 210000, 290000]
    declared = sum(1 for limit in limits if rate >= limit)
    return abs(classes.index(verdict["estimate"]) - declared) <= 1


def details(out, setting="viewer"):
    """One line per file that got a wrong category, with its evidence."""
    for line in Path(out).read_text().splitlines():
        r = json.loads(line)
        if r["setting"] != setting or category_of(r) in r["right"]:
            continue
        e = r["result"].get("evidence") or {}
        p = r["result"].get("presentation") or {}
        print(f"{r['class']:<26} {r['piece']:<10} {'hiss' if r['noiseBed'] else 'dry '} "
              f"f={e.get('frequency', 0):7.0f} knee={e.get('kneeFrequency', 0):7.0f} "
              f"st={e.get('steepness', 0):5.1f} wall={int(bool(e.get('isWall')))} "
              f"above={e.get('levelAboveCutoff', 0):6.1f} holes={e.get('spectralHoleRatio', 0):.3f} "
              f"cross={e.get('wallCrossingShare', 0):.3f} seg={e.get('lossySegmentFraction', 0):.2f}@{e.get('lossySegmentCutoff') or 0:.0f} "
              f"→ {p.get('headline', r['result'].get('error'))}"
              f"{' [' + q['finding'] + ']' if (q := r['result'].get('quality') or {}).get('finding', 'cutoff') != 'cutoff' else ''}")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "generate":
        generate(sys.argv[2], sys.argv[3])
    elif command == "analyse":
        analyse(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "score":
        score(sys.argv[2])
    elif command == "details":
        details(sys.argv[2], *sys.argv[3:])
    else:
        sys.exit(__doc__)
