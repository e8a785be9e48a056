package com.pelorin.jvmtest;

import java.nio.charset.StandardCharsets;

/**
 * The playing length of an MP3 file, measured the way a player counts it: the MPEG audio frames are walked header by
 * header (an ID3v2 tag in front is skipped, a Xing or Info frame is not audio) and each frame holds a fixed number
 * of samples for its layer and version. The walk stops at the first bytes that are not a frame header (an ID3v1
 * tag, trailing junk). No gapless trimming: a LAME tag's encoder delay and padding are not taken off.
 */
public final class Mp3Length {
    // Bit rates in kbit/s by index, for MPEG-1 layers I, II, III and for MPEG-2/2.5 layers I and II/III.
    private static final int[][] BITRATES = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    };
    private static final int[] MPEG1_RATES = {44100, 48000, 32000};

    /** What the first audio frame's header says, for a caller that checks the file is what it expects. */
    public record Header(int version, int layer, int bitrateKbps, int sampleRate, boolean mono) {}

    private final int frames;
    private final long samples;
    private final Header first;

    private Mp3Length(int frames, long samples, Header first) {
        this.frames = frames;
        this.samples = samples;
        this.first = first;
    }

    /** Audio frames counted. */
    public int frames() {
        return frames;
    }

    /** The first audio frame's header; null when no frame was found. */
    public Header first() {
        return first;
    }

    /** Seconds; 0 when no frame was found. */
    public double seconds() {
        return first == null ? 0.0 : (double) samples / first.sampleRate();
    }

    public static Mp3Length of(byte[] data) {
        int at = skipId3v2(data);
        int frames = 0;
        long samples = 0;
        Header first = null;
        boolean firstFrame = true;
        while (at + 4 <= data.length) {
            int header = ((data[at] & 0xff) << 24) | ((data[at + 1] & 0xff) << 16) | ((data[at + 2] & 0xff) << 8)
                         | (data[at + 3] & 0xff);
            if ((header >>> 21) != 0x7ff) {
                break;
            }
            int versionBits = (header >>> 19) & 3; // 0: 2.5, 2: 2, 3: 1
            int layerBits = (header >>> 17) & 3;   // 1: III, 2: II, 3: I
            int bitrateIndex = (header >>> 12) & 15;
            int rateIndex = (header >>> 10) & 3;
            int padding = (header >>> 9) & 1;
            boolean mono = ((header >>> 6) & 3) == 3;
            if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
                break; // reserved values, or free format, which carries no length in its header
            }
            boolean mpeg1 = versionBits == 3;
            int layer = 4 - layerBits;
            int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
            int bitrate = BITRATES[table][bitrateIndex] * 1000;
            int sampleRate = MPEG1_RATES[rateIndex] >> (mpeg1 ? 0 : versionBits == 2 ? 1 : 2);
            int frameSamples = layer == 1 ? 384 : (layer == 3 && !mpeg1) ? 576 : 1152;
            int length = layer == 1 ? (12 * bitrate / sampleRate + padding) * 4
                                    : frameSamples / 8 * bitrate / sampleRate + padding;
            if (at + length > data.length) {
                break; // a cut-off last frame is not played
            }
            if (!(firstFrame && layer == 3 && isInfoFrame(data, at, mpeg1, mono))) {
                frames++;
                samples += frameSamples;
                if (first == null) {
                    first = new Header(mpeg1 ? 1 : versionBits == 2 ? 2 : 25, layer, bitrate / 1000, sampleRate, mono);
                }
            }
            firstFrame = false;
            at += length;
        }
        return new Mp3Length(frames, samples, first);
    }

    private static int skipId3v2(byte[] data) {
        if (data.length < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3') {
            return 0;
        }
        int size = ((data[6] & 0x7f) << 21) | ((data[7] & 0x7f) << 14) | ((data[8] & 0x7f) << 7) | (data[9] & 0x7f);
        boolean footer = (data[5] & 0x10) != 0;
        return 10 + size + (footer ? 10 : 0);
    }

    // The Xing/Info tag sits where the first frame's audio data would begin, after the side information.
    private static boolean isInfoFrame(byte[] data, int frame, boolean mpeg1, boolean mono) {
        int at = frame + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        if (at + 4 > data.length) {
            return false;
        }
        String tag = new String(data, at, 4, StandardCharsets.ISO_8859_1);
        return tag.equals("Xing") || tag.equals("Info");
    }
}
