"""Small sample-by-sample synthesiser for the game's sounds (standard library only).

A sound is a list of floats in -1..1 at a given sample rate. The helpers make tones, noise,
envelopes and filters, mix sounds at offsets, master them to one loudness and write 16-bit WAV.
"""
import math
import random
import struct
import wave


class Synth:
    def __init__(self, rate, seed=1):
        self.rate = rate
        self.rng = random.Random(seed)

    def n(self, seconds):
        return max(1, int(round(seconds * self.rate)))

    # ---- sources -------------------------------------------------------------------------
    def tone(self, seconds, f0, f1=None, shape="sine", vib=0.0, vib_rate=6.0, curve=1.0):
        """A tone sweeping from f0 to f1 (exponential sweep when curve is 1)."""
        f1 = f0 if f1 is None else f1
        count = self.n(seconds)
        out = [0.0] * count
        phase = 0.0
        for i in range(count):
            t = i / count
            f = f0 * (f1 / f0) ** (t ** curve) if f0 > 0 and f1 > 0 else f0 + (f1 - f0) * t
            if vib:
                f *= 1.0 + vib * math.sin(2 * math.pi * vib_rate * i / self.rate)
            phase += f / self.rate
            p = phase % 1.0
            if shape == "sine":
                v = math.sin(2 * math.pi * p)
            elif shape == "square":
                v = 1.0 if p < 0.5 else -1.0
            elif shape == "tri":
                v = 4 * p - 1 if p < 0.5 else 3 - 4 * p
            elif shape == "saw":
                v = 2 * p - 1
            else:
                raise ValueError(shape)
            out[i] = v
        return out

    def noise(self, seconds):
        r = self.rng
        return [r.uniform(-1.0, 1.0) for _ in range(self.n(seconds))]

    def bell(self, seconds, f, ratio=3.5, index=2.0, decay=6.0):
        """Two-operator FM: a metallic bell or a coin ping."""
        count = self.n(seconds)
        out = [0.0] * count
        for i in range(count):
            t = i / self.rate
            env = math.exp(-decay * t)
            mod = index * env * math.sin(2 * math.pi * f * ratio * t)
            out[i] = env * math.sin(2 * math.pi * f * t + mod)
        return out

    def pluck(self, seconds, f, damping=0.996, bright=0.5):
        """Karplus-Strong string: the shamisen-like pluck of the music."""
        period = max(2, int(self.rate / f))
        buf = [self.rng.uniform(-1, 1) for _ in range(period)]
        count = self.n(seconds)
        out = [0.0] * count
        prev = 0.0
        for i in range(count):
            v = buf[i % period]
            nxt = buf[(i + 1) % period]
            new = damping * (bright * v + (1 - bright) * (v + nxt) * 0.5)
            buf[i % period] = new
            out[i] = v
            prev = v
        del prev
        return out

    def wood(self, seconds, f, decay=40.0):
        """A short resonant knock: clappers, box lids, woodblocks."""
        count = self.n(seconds)
        return [math.exp(-decay * i / self.rate) * (math.sin(2 * math.pi * f * i / self.rate)
                + 0.4 * math.sin(2 * math.pi * f * 2.76 * i / self.rate)) for i in range(count)]

    def drum(self, seconds, f0, f1, decay=9.0, noise_amount=0.2):
        """A drum: a falling sine with a little noise at the strike."""
        body = self.tone(seconds, f0, f1, curve=0.3)
        hit = self.noise(seconds)
        out = []
        for i, (b, h) in enumerate(zip(body, hit)):
            t = i / self.rate
            out.append(math.exp(-decay * t) * b + noise_amount * math.exp(-60 * t) * h)
        return out

    # ---- shaping ---------------------------------------------------------------------------
    def env(self, sound, attack=0.005, decay=None, release=0.01, hold=None):
        """Attack, optional exponential decay rate, release at the end."""
        count = len(sound)
        a = max(1, self.n(attack))
        r = max(1, self.n(release))
        out = [0.0] * count
        for i, v in enumerate(sound):
            g = min(1.0, i / a)
            if decay:
                g *= math.exp(-decay * max(0, i - a) / self.rate)
            if i > count - r:
                g *= (count - i) / r
            out[i] = v * g
        return out

    def hump(self, sound, peak=0.3):
        """Rise to full at `peak` (fraction of the length) and fall to zero: whooshes."""
        count = len(sound)
        out = []
        for i, v in enumerate(sound):
            t = i / count
            g = t / peak if t < peak else (1 - t) / (1 - peak)
            out.append(v * math.sin(g * math.pi / 2) ** 2)
        return out

    def lowpass(self, sound, cutoff0, cutoff1=None):
        """One-pole low-pass, cutoff sweeping from cutoff0 to cutoff1."""
        cutoff1 = cutoff0 if cutoff1 is None else cutoff1
        out = [0.0] * len(sound)
        y = 0.0
        count = len(sound)
        for i, x in enumerate(sound):
            c = cutoff0 + (cutoff1 - cutoff0) * i / count
            a = 1 - math.exp(-2 * math.pi * c / self.rate)
            y += a * (x - y)
            out[i] = y
        return out

    def bandpass(self, sound, centre0, centre1=None, q=4.0):
        """Resonant band-pass (biquad), centre sweeping from centre0 to centre1."""
        centre1 = centre0 if centre1 is None else centre1
        out = [0.0] * len(sound)
        x1 = x2 = y1 = y2 = 0.0
        count = len(sound)
        for i, x in enumerate(sound):
            f = centre0 * (centre1 / centre0) ** (i / count)
            w = 2 * math.pi * min(f, self.rate * 0.45) / self.rate
            alpha = math.sin(w) / (2 * q)
            b0, b2 = alpha, -alpha
            a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
            y = (b0 * x + b2 * x2 - a1 * y1 - a2 * y2) / a0
            x2, x1, y2, y1 = x1, x, y1, y
            out[i] = y
        return out

    def echo(self, sound, delay, feedback, repeats):
        d = self.n(delay)
        out = list(sound) + [0.0] * (d * repeats)
        for k in range(1, repeats + 1):
            g = feedback ** k
            for i, v in enumerate(sound):
                out[i + d * k] += g * v
        return out

    # ---- arranging -------------------------------------------------------------------------
    def mix(self, parts, length=None):
        """parts: (offset seconds, sound, gain) triples."""
        end = max(self.n(off) + len(s) for off, s, _ in parts)
        out = [0.0] * (length if length is not None else end)
        for off, s, g in parts:
            base = self.n(off) if off > 0 else 0
            for i, v in enumerate(s):
                j = base + i
                if j >= len(out):
                    break
                out[j] += g * v
        return out

    def silence(self, seconds):
        return [0.0] * self.n(seconds)


def rms_db(sound):
    if not sound:
        return -120.0
    # Loudness of the part that sounds: ignore near-silent samples (tails, gaps).
    peak = max(abs(v) for v in sound) or 1.0
    active = [v for v in sound if abs(v) > peak * 0.05] or sound
    r = math.sqrt(sum(v * v for v in active) / len(active))
    return 20 * math.log10(max(r, 1e-9))


def master(sound, target_db, ceiling=0.89):
    """Scale to the target loudness, then soft-limit peaks above the ceiling (-1 dBFS)."""
    gain = 10 ** ((target_db - rms_db(sound)) / 20)
    out = []
    for v in sound:
        x = v * gain
        if abs(x) > ceiling * 0.8:
            knee = ceiling * 0.8
            s = 1 if x > 0 else -1
            x = s * (knee + (ceiling - knee) * math.tanh((abs(x) - knee) / (ceiling - knee)))
        out.append(x)
    return out


def write_wav(path, sound, rate):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in sound))
