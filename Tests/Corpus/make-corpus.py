#!/usr/bin/env python3
"""Writes the loaders' corpus: the WAV and PNG files of Tests/Corpus/Wav and
Tests/Corpus/Png, byte by byte as the RIFF/WAVE and PNG documents lay them out,
the Ogg Vorbis files of Tests/Corpus/Ogg with oggenc (Debian's vorbis-tools)
from samples made here, and every file of the corpus (the OBJ files too, which
are written by hand) as a seed of its fuzz target in Fuzz/Corpus/<Target>/.

The files are kept in the repository; run this again (from anywhere) after
changing it. Its output is the same bytes on every run, given the same oggenc.
What each file holds is in Tests/Corpus/README.md.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ = os.path.join(HERE, "..", "..", "Fuzz", "Corpus")


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


# --- WAV: RIFF chunks (id, 32-bit little-endian length, body, a pad byte
# after a body of odd length) inside "RIFF" size "WAVE".

def chunk(cid, body, declared=None, pad=True):
    length = len(body) if declared is None else declared
    out = cid + struct.pack("<I", length) + body
    if pad and len(body) % 2:
        out += b"\0"
    return out


def riff(chunks, size=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def fmt(channels, rate, bits=16, code=1):
    block = channels * ((bits + 7) // 8)
    return chunk(b"fmt ", struct.pack("<HHIIHH", code, channels, rate, rate * block, block, bits))


def extensible(channels, rate, sub=1):
    block = channels * 2
    guid = struct.pack("<H", sub) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    body = struct.pack("<HHIIHH", 0xFFFE, channels, rate, rate * block, block, 16)
    body += struct.pack("<HHI", 22, 16, 0x3 if channels == 2 else 0x4) + guid
    return chunk(b"fmt ", body)


def tone(frames, channels, frequency=441.0, rate=44100, amplitude=20000):
    """Interleaved 16-bit samples: channel c at frequency * (c + 1)."""
    out = []
    for i in range(frames):
        for c in range(channels):
            out.append(int(round(amplitude * math.sin(2 * math.pi * frequency * (c + 1) * i / rate))))
    return out


def pcm16(samples):
    return struct.pack("<%dh" % len(samples), *samples)


def data(samples):
    return chunk(b"data", pcm16(samples))


def wav_files():
    stereo = tone(500, 2)
    files = {
        "pcm16-stereo.wav": riff([fmt(2, 44100), data(stereo)]),
        "pcm16-mono.wav": riff([fmt(1, 22050), data(tone(301, 1, rate=22050))]),
        # An INFO list of odd length (9 bytes of text) and its pad byte.
        "odd-list-chunk.wav": riff([fmt(2, 44100), chunk(b"LIST", b"INFOINAM\x05\0\0\0Tone\0"[:17]), data(stereo)]),
        "odd-junk-before-fmt.wav": riff([chunk(b"JUNK", b"abc"), fmt(2, 44100), data(stereo)]),
        "short-data-8.wav": riff([fmt(2, 44100), data([1000, -1000, 2000, -2000])]),
        "short-data-4.wav": riff([fmt(2, 44100), data([1234, -4321])]),
        "extra-chunks.wav": riff([fmt(2, 44100), chunk(b"fact", struct.pack("<I", 500)),
                                  chunk(b"cue ", struct.pack("<I", 0)), data(stereo),
                                  chunk(b"LIST", b"INFOICMT\x04\0\0\0ok\0\0")]),
        "extensible-pcm16.wav": riff([extensible(2, 48000), data(tone(480, 2, rate=48000))]),
        # The data chunk declares twice the bytes the file holds.
        "truncated-data.wav": riff([fmt(2, 44100), chunk(b"data", pcm16(stereo), declared=4000)]),
        "riff-size-too-large.wav": riff([fmt(2, 44100), data(stereo)], size=100000),
        # 6 bytes of samples: one stereo frame and a left sample without its right.
        "odd-frame.wav": riff([fmt(2, 44100), data([100, 200, 300])]),
        "two-data-chunks.wav": riff([fmt(2, 44100), data(stereo[:200]), data(stereo[200:])]),
        "no-channels.wav": riff([fmt(0, 44100), data(stereo)]),
        "seven-bits.wav": riff([fmt(2, 44100, bits=7), data(stereo)]),
        "pcm8.wav": riff([fmt(2, 44100, bits=8), chunk(b"data", bytes((128 + s // 256) % 256 for s in stereo))]),
        "pcm24.wav": riff([fmt(2, 44100, bits=24),
                           chunk(b"data", b"".join(struct.pack("<i", s * 256)[:3] for s in stereo))]),
        "float32.wav": riff([fmt(2, 44100, bits=32, code=3),
                             chunk(b"data", struct.pack("<%df" % len(stereo), *[s / 32768 for s in stereo]))]),
        "alaw.wav": riff([fmt(2, 44100, bits=8, code=6), chunk(b"data", bytes(1000))]),
        "rate-zero.wav": riff([fmt(2, 0), data(stereo)]),
        "no-fmt.wav": riff([data(stereo)]),
    }
    return files


# --- PNG: the signature, then chunks (32-bit big-endian length, type, data,
# CRC-32 of type and data); image data filtered row by row and compressed
# with zlib.

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunk(ctype, body, crc=None):
    value = zlib.crc32(ctype + body) if crc is None else crc
    return struct.pack(">I", len(body)) + ctype + body + struct.pack(">I", value & 0xFFFFFFFF)


def ihdr(width, height, depth, colour, interlace=0):
    return png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp, filters):
    """Rows of bytes filtered with the filter types given (cycled)."""
    out = b""
    previous = bytes(len(rows[0])) if rows else b""
    for y, row in enumerate(rows):
        f = filters[y % len(filters)]
        line = bytearray([f])
        for x, value in enumerate(row):
            a = row[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
            line.append((value - predictor) % 256)
        out += bytes(line)
        previous = row
    return out


def pack_row(samples, depth):
    """Samples of one row packed at the bit depth, high bits first."""
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, bits, count = bytearray(), 0, 0
    for s in samples:
        bits = (bits << depth) | s
        count += depth
        if count == 8:
            out.append(bits)
            bits, count = 0, 0
    if count:
        out.append(bits << (8 - count))
    return bytes(out)


def image_data(width, height, depth, colour, sample, filters=(0,), interlace=0):
    """The filtered scanlines of an image whose sample(x, y) gives the list of
    channel values of a pixel; with Adam7 interlacing, pass by pass."""
    channels = CHANNELS[colour]
    bpp = max(1, channels * depth // 8)

    def rows_of(xs, ys):
        return [pack_row([v for x in xs for v in sample(x, y)], depth) for y in ys]

    if not interlace:
        return filter_rows(rows_of(range(width), range(height)), bpp, filters)
    out = b""
    # The seven passes: (first column, first row, column step, row step).
    for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                           (0, 1, 1, 2)]:
        xs, ys = range(x0, width, dx), range(y0, height, dy)
        if len(xs) and len(ys):
            out += filter_rows(rows_of(xs, ys), bpp, filters)
    return out


def png(width, height, depth, colour, sample, extra=b"", filters=(0,), interlace=0, idat_pieces=1, stored=False,
        before_idat=b""):
    raw = image_data(width, height, depth, colour, sample, filters, interlace)
    packed = stored_zlib(raw) if stored else zlib.compress(raw, 9)
    step = (len(packed) + idat_pieces - 1) // idat_pieces
    idats = b"".join(png_chunk(b"IDAT", packed[i:i + step]) for i in range(0, len(packed), step))
    return (SIGNATURE + ihdr(width, height, depth, colour, interlace) + extra + before_idat + idats +
            png_chunk(b"IEND", b""))


def stored_zlib(raw):
    """A zlib stream of stored (uncompressed) deflate blocks of at most 1000
    bytes, with its Adler-32."""
    out = b"\x78\x01"
    pieces = [raw[i:i + 1000] for i in range(0, len(raw), 1000)] or [b""]
    for i, piece in enumerate(pieces):
        out += bytes([1 if i == len(pieces) - 1 else 0]) + struct.pack("<HH", len(piece), len(piece) ^ 0xFFFF) + piece
    return out + struct.pack(">I", zlib.adler32(raw))


def palette(n):
    return png_chunk(b"PLTE", b"".join(bytes([(37 * i) % 256, (91 * i + 20) % 256, (255 - 13 * i) % 256])
                                       for i in range(n)))


def png_files():
    def rgba(x, y):
        return [(x * 16) % 256, (y * 16) % 256, (x * y * 7) % 256, (255 - x * 9 - y * 5) % 256]

    def rgb(x, y):
        return rgba(x, y)[:3]

    def grey(depth):
        return lambda x, y: [(x + 3 * y) % (1 << depth)]

    def index(n):
        return lambda x, y: [(x + 2 * y) % n]

    files = {
        "rgba8.png": png(16, 16, 8, 6, rgba),
        "rgb8-filters.png": png(17, 15, 8, 2, rgb, filters=(0, 1, 2, 3, 4)),
        "grey8.png": png(16, 9, 8, 0, lambda x, y: [(x * 15 + y * 7) % 256], filters=(4, 3)),
        "grey-alpha8.png": png(9, 16, 8, 4, lambda x, y: [x * 28, y * 16], filters=(1, 2)),
        "grey1.png": png(13, 7, 1, 0, grey(1)),
        "grey2.png": png(13, 7, 2, 0, grey(2), filters=(2,)),
        "grey4.png": png(13, 7, 4, 0, grey(4), filters=(4,)),
        "palette1.png": png(13, 5, 1, 3, index(2), extra=palette(2)),
        "palette2.png": png(13, 5, 2, 3, index(4), extra=palette(4)),
        "palette4.png": png(13, 5, 4, 3, index(16), extra=palette(16)),
        "palette8.png": png(20, 20, 8, 3, index(200), extra=palette(200), filters=(1,)),
        # 16-bit samples whose two bytes are equal, so that 8 bits keep them exactly.
        "rgb16.png": png(8, 8, 16, 2, lambda x, y: [v * 257 for v in rgb(x, y)]),
        "rgba16.png": png(8, 8, 16, 6, lambda x, y: [(v * 251 + 3 * x + 5 * y) % 65536 for v in rgba(x, y)]),
        "grey16.png": png(8, 8, 16, 0, lambda x, y: [(x * 8000 + y * 531) % 65536]),
        "interlaced-rgb8.png": png(13, 11, 8, 2, rgb, filters=(0, 4, 1), interlace=1),
        "interlaced-palette2.png": png(13, 11, 2, 3, index(4), extra=palette(4), interlace=1),
        "interlaced-one-pixel.png": png(1, 1, 8, 6, rgba, interlace=1),
        "palette-trns.png": png(8, 8, 4, 3, index(6), extra=palette(6) + png_chunk(b"tRNS", bytes([0, 128, 255, 60]))),
        "grey-trns.png": png(8, 8, 8, 0, lambda x, y: [(x + y) * 8], extra=png_chunk(b"tRNS", struct.pack(">H", 16))),
        "rgb-trns.png": png(8, 8, 8, 2, lambda x, y: [x * 32, y * 32, 0],
                            extra=png_chunk(b"tRNS", struct.pack(">HHH", 32, 64, 0))),
        "split-idat.png": png(16, 16, 8, 6, rgba, idat_pieces=7),
        "empty-idat.png": png(16, 16, 8, 6, rgba, before_idat=png_chunk(b"IDAT", b"")),
        "stored-deflate.png": png(40, 30, 8, 6, rgba, stored=True),
        "ancillary.png": png(8, 8, 8, 6, rgba, extra=png_chunk(b"gAMA", struct.pack(">I", 45455)) +
                             png_chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)) +
                             png_chunk(b"tEXt", b"Comment\0made for the corpus") +
                             png_chunk(b"zTXt", b"Title\0\0" + zlib.compress(b"a title")) +
                             png_chunk(b"teSt", b"a private chunk that may be skipped")),
        "wide.png": png(1024, 1, 8, 2, rgb),
        "tall.png": png(1, 300, 8, 0, lambda x, y: [y % 256]),
    }
    base = png(8, 8, 8, 6, rgba)
    after_ihdr = 8 + 25
    files.update({
        # A chunk of a critical type (bit 5 of its first byte clear) that no
        # decoder knows, its first byte zero.
        "unknown-critical-zero.png": base[:after_ihdr] + png_chunk(b"\0CCP", b"abcd") + base[after_ihdr:],
        "unknown-critical.png": base[:after_ihdr] + png_chunk(b"BLOB", b"abcd") + base[after_ihdr:],
        "truncated.png": base[:len(base) // 2],
        "bad-signature.png": b"\x89PNG\r\n\x1a\0" + base[8:],
        "bit-depth-3.png": SIGNATURE + ihdr(8, 8, 3, 0) + png_chunk(b"IDAT", zlib.compress(bytes(8 * 4))) +
                           png_chunk(b"IEND", b""),
        "zero-width.png": SIGNATURE + ihdr(0, 8, 8, 0) + png_chunk(b"IDAT", zlib.compress(bytes(8))) +
                          png_chunk(b"IEND", b""),
        "no-idat.png": SIGNATURE + ihdr(8, 8, 8, 0) + png_chunk(b"IEND", b""),
        # rgba8.png with its header's CRC wrong.
        "bad-crc.png": files["rgba8.png"][:after_ihdr - 4] + b"\xde\xad\xbe\xef" + files["rgba8.png"][after_ihdr:],
        "palette-index-out-of-range.png": png(8, 8, 8, 3, index(10), extra=palette(4)),
    })
    return files


# --- Ogg Vorbis: encoded with oggenc from WAV files of samples made here;
# a chained stream is two or more encoded files one after the other, each
# with a serial number of its own.

def encode(samples, channels, rate, serial, quality=2):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.wav")
        encoded = os.path.join(folder, "out.ogg")
        with open(source, "wb") as f:
            f.write(riff([fmt(channels, rate), data(samples)]))
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(serial), "-o", encoded, source], check=True)
        with open(encoded, "rb") as f:
            return f.read()


def ogg_files():
    stereo = encode(tone(4410, 2, amplitude=12000), 2, 44100, 101)
    second = encode(tone(2205, 2, frequency=660, amplitude=9000), 2, 44100, 102)
    third = encode(tone(3000, 2, frequency=330, amplitude=15000), 2, 44100, 103)
    mono = encode(tone(2205, 1, rate=22050, amplitude=12000), 1, 22050, 104)
    long = encode(tone(3 * 44100, 2, amplitude=12000), 2, 44100, 106)
    square = [32767 if (i // 2 // 50) % 2 else -32768 for i in range(2 * 4410)]
    return {
        "stereo-44100.ogg": stereo,
        "mono-22050.ogg": mono,
        "chained-two.ogg": stereo + second,
        "chained-three.ogg": stereo + second + third,
        "chained-mono-after-stereo.ogg": stereo + mono,
        "loud.ogg": encode(square, 2, 44100, 105),
        # Three seconds of tone cut off in the middle of a page of audio.
        "truncated.ogg": long[:len(long) * 2 // 3],
        "not-vorbis.ogg": b"OggS\0\2" + bytes(20) + b"\1\x1e" + b"\1notvorbis" + bytes(20),
    }


def main():
    kinds = {"Wav": wav_files(), "Png": png_files(), "Ogg": ogg_files()}
    for folder, files in kinds.items():
        for name, content in files.items():
            write(folder, name, content)
    # The fuzz targets' seeds: SoundFuzz takes a loader selector (0 WAV,
    # 1 Ogg sound, 2 Ogg stream, 3 looping stream) and a pitch byte before
    # the file, ImageFuzz a byte choosing the name (3 for ".png").
    seeds = {
        "SoundFuzz": [(b"\0\x40", "Wav"), (b"\1\x40", "Ogg"), (b"\2\x40", "Ogg")],
        "ImageFuzz": [(b"\3", "Png")],
        "ObjFuzz": [(b"", "Obj")],
    }
    for target, sources in seeds.items():
        folder = os.path.join(FUZZ, target)
        for old in os.listdir(folder):
            if old.startswith("corpus-"):
                os.remove(os.path.join(folder, old))
        for prefix, kind in sources:
            for name in sorted(os.listdir(os.path.join(HERE, kind))):
                with open(os.path.join(HERE, kind, name), "rb") as f:
                    content = f.read()
                tag = "" if len(sources) == 1 else "-%d" % prefix[0]
                with open(os.path.join(folder, "corpus%s-%s" % (tag, name)), "wb") as f:
                    f.write(prefix + content)


if __name__ == "__main__":
    sys.exit(main())
