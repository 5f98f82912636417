"""The sound effects, one function a sound; names are the game's clip names."""
import math


def effects(s):
    """Returns {name: sound} for every effect, built with the Synth `s`."""
    fx = {}

    def add(name):
        def deco(fn):
            fx[name] = fn
            return fn
        return deco

    @add("click")
    def _():
        blip = s.env(s.tone(0.04, 1900, 1500), attack=0.001, decay=90)
        tick = s.env(s.lowpass(s.noise(0.01), 6000), attack=0.0005, decay=400)
        return s.mix([(0, blip, 0.8), (0, tick, 0.4)])

    @add("slide")
    def _():
        return s.hump(s.bandpass(s.noise(0.28), 500, 3000, q=1.5), 0.35)

    @add("pyu")
    def _():
        return s.env(s.tone(0.15, 600, 1700, curve=0.7), attack=0.002, release=0.04)

    @add("cashRegister")
    def _():
        ding1 = s.bell(0.5, 2093, ratio=2.0, index=1.5, decay=7)
        ding2 = s.bell(0.7, 2637, ratio=2.0, index=1.5, decay=6)
        drawer = s.env(s.bandpass(s.noise(0.12), 2500, q=2), attack=0.001, decay=25)
        return s.mix([(0, drawer, 0.5), (0.05, ding1, 0.6), (0.14, ding2, 0.7)])

    def clappers():
        return s.mix([(0, s.wood(0.12, 1250, 45), 1.0), (0.13, s.wood(0.15, 1300, 40), 1.0)])

    @add("kaka")
    def _():
        return clappers()

    @add("kaka_echo")
    def _():
        return s.echo(clappers(), 0.22, 0.5, 4)

    @add("baan")
    def _():
        thump = s.drum(0.7, 160, 45, decay=6, noise_amount=0.6)
        crack = s.env(s.lowpass(s.noise(0.2), 3000, 300), attack=0.001, decay=18)
        return s.mix([(0, thump, 1.0), (0, crack, 0.5)])

    @add("meterUnit")
    def _():
        return s.env(s.lowpass(s.tone(0.06, 880, shape="square"), 4000), attack=0.001, decay=40)

    @add("meterFilling")
    def _():
        sweep = s.tone(0.5, 400, 1200, shape="tri")
        trem = [v * (0.6 + 0.4 * math.sin(2 * math.pi * 24 * i / s.rate)) for i, v in enumerate(sweep)]
        return s.env(trem, attack=0.01, release=0.06)

    @add("rising")
    def _():
        return s.env(s.tone(0.6, 300, 900, shape="sine", vib=0.01), attack=0.05, release=0.15)

    @add("swing")
    def _():
        return s.hump(s.bandpass(s.noise(0.22), 1500, 600, q=2.5), 0.5)

    @add("pito")
    def _():
        a = s.env(s.tone(0.07, 1320, shape="tri"), attack=0.002, release=0.02)
        b = s.env(s.tone(0.09, 1760, shape="tri"), attack=0.002, release=0.04)
        return s.mix([(0, a, 1.0), (0.075, b, 1.0)])

    @add("haoto")
    def _():
        flap = lambda: s.hump(s.lowpass(s.lowpass(s.bandpass(s.noise(0.09), 350, q=0.8), 800), 800), 0.3)
        return s.mix([(k * 0.13, flap(), 1.0) for k in range(3)])

    @add("pyuko")
    def _():
        up = s.tone(0.18, 900, 2100, vib=0.02, vib_rate=18)
        down = s.tone(0.2, 2100, 1200, vib=0.02, vib_rate=18)
        return s.env(up + down, attack=0.01, release=0.06)

    @add("shupon")
    def _():
        shu = s.hump(s.bandpass(s.noise(0.18), 3000, 6000, q=1.2), 0.6)
        pon = s.env(s.tone(0.12, 700, 350, curve=0.4), attack=0.001, decay=25)
        return s.mix([(0, shu, 0.7), (0.17, pon, 1.0)])

    @add("scaleDown")
    def _():
        return s.env(s.lowpass(s.tone(0.3, 1200, 300, shape="square"), 2500), attack=0.005, release=0.05)

    @add("don")
    def _():
        return s.drum(0.55, 110, 60, decay=7, noise_amount=0.3)

    @add("gashagasha")
    def _():
        parts = []
        for k in range(10):
            rattle = s.env(s.bandpass(s.noise(0.05), s.rng.uniform(1800, 3200), q=6), attack=0.001, decay=60)
            parts.append((k * 0.08 + s.rng.uniform(0, 0.02), rattle, 1.0))
            parts.append((k * 0.08, s.wood(0.04, 420, 90), 0.4))
        return s.mix(parts)

    @add("casha")
    def _():
        a = s.env(s.bandpass(s.noise(0.04), 2500, q=3), attack=0.0005, decay=90)
        b = s.env(s.bandpass(s.noise(0.06), 1800, q=3), attack=0.0005, decay=60)
        return s.mix([(0, a, 1.0), (0.05, b, 0.9), (0.05, s.wood(0.05, 900, 80), 0.5)])

    @add("hyun")
    def _():
        whoosh = s.hump(s.bandpass(s.noise(0.2), 2000, 700, q=2), 0.3)
        tone = s.env(s.tone(0.2, 800, 300), attack=0.005, release=0.05)
        return s.mix([(0, whoosh, 0.6), (0, tone, 0.5)])

    @add("dodon")
    def _():
        return s.mix([(0, s.drum(0.4, 120, 65, decay=8), 0.8), (0.18, s.drum(0.7, 100, 50, decay=5), 1.0)])

    @add("sushineta0")
    def _():
        # A deflating two-note "wah-wah" for the clumsy sushi.
        a = s.lowpass(s.tone(0.25, 392, 380, shape="saw", vib=0.01), 1200)
        b = s.lowpass(s.tone(0.45, 370, 330, shape="saw", vib=0.03, vib_rate=5), 1000)
        return s.mix([(0, s.env(a, 0.01, release=0.05), 1.0), (0.25, s.env(b, 0.01, release=0.2), 1.0)])

    def marimba(f, seconds=0.5):
        return s.mix([(0, s.env(s.tone(seconds, f), 0.001, decay=9), 1.0),
                      (0, s.env(s.tone(seconds, f * 4), 0.001, decay=30), 0.25)])

    @add("sushineta1")
    def _():
        return marimba(523.25)

    @add("sushineta2")
    def _():
        return s.mix([(0, marimba(523.25), 1.0), (0.1, marimba(783.99), 1.0)])

    @add("kira")
    def _():
        notes = [2093, 2637, 3136, 4186, 5274]
        return s.mix([(k * 0.045, s.bell(0.45, f, ratio=1.41, index=1.2, decay=10), 0.7) for k, f in enumerate(notes)])

    @add("paka")
    def _():
        return s.mix([(0, s.wood(0.08, 700, 60), 1.0), (0.06, s.wood(0.12, 1100, 45), 0.9)])

    @add("moneydrop")
    def _():
        parts = []
        t = 0.0
        for k in range(9):
            parts.append((t, s.bell(0.3, s.rng.uniform(2400, 4200), ratio=2.3, index=1.8, decay=14), 0.5))
            t += s.rng.uniform(0.03, 0.08)
        return s.mix(parts)

    @add("book_pera")
    def _():
        return s.hump(s.bandpass(s.noise(0.16), 1500, 4500, q=1.2), 0.7)

    @add("book_flip")
    def _():
        flick = lambda: s.hump(s.bandpass(s.noise(0.06), 3000, q=1.5), 0.6)
        return s.mix([(k * 0.06, flick(), 1.0 - 0.1 * k) for k in range(5)])

    @add("book_close")
    def _():
        thud = s.drum(0.18, 180, 90, decay=25, noise_amount=0.5)
        return s.mix([(0, thud, 1.0), (0, s.env(s.lowpass(s.noise(0.08), 1500), 0.001, decay=40), 0.6)])

    @add("up")
    def _():
        return s.env(s.tone(0.1, 500, 950, shape="tri"), attack=0.002, release=0.03)

    @add("down")
    def _():
        return s.env(s.tone(0.1, 950, 500, shape="tri"), attack=0.002, release=0.03)

    @add("floating")
    def _():
        return s.env(s.tone(0.55, 950, 600, vib=0.03, vib_rate=7), attack=0.03, release=0.15)

    @add("fasa")
    def _():
        return s.hump(s.lowpass(s.noise(0.22), 2500, 800), 0.25)

    @add("fall")
    def _():
        return s.env(s.tone(0.25, 700, 200, shape="tri"), attack=0.005, release=0.05)

    @add("pon")
    def _():
        return s.env(s.tone(0.15, 680, 430, curve=0.3), attack=0.001, decay=20)

    def voice(seconds):
        # One cheering voice: a sawtooth "wah" that leaps up and sags, through two vowel formants.
        f = s.rng.uniform(180, 420)
        glottal = s.tone(seconds, f * 1.25, f * 0.85, shape="saw", vib=0.03, vib_rate=s.rng.uniform(5, 8))
        f1, f2 = s.rng.uniform(650, 850), s.rng.uniform(1100, 1500)
        vowel = s.mix([(0, s.bandpass(glottal, f1, q=5), 1.0), (0, s.bandpass(glottal, f2, q=6), 0.6)])
        breath = s.bandpass(s.noise(seconds), 2500, q=1.5)
        return s.hump(s.mix([(0, vowel, 1.0), (0, breath, 0.15)]), 0.15)

    def crowd(seconds, voices, claps):
        parts = []
        for _ in range(voices):
            parts.append((s.rng.uniform(0, 0.2), voice(seconds * s.rng.uniform(0.7, 1.0)), 1.0))
        murmur = s.bandpass(s.noise(seconds), 900, q=1.0)
        parts.append((0, s.hump(murmur, 0.2), 0.4))
        for _ in range(claps):
            clap = s.env(s.bandpass(s.noise(0.03), 1800, q=1.5), attack=0.0005, decay=120)
            parts.append((s.rng.uniform(0, seconds * 0.9), clap, 0.8))
        return s.mix(parts)

    @add("cheers_m")
    def _():
        return crowd(1.2, 10, 25)

    @add("cheers_l")
    def _():
        chord = s.mix([(0, s.env(s.tone(1.0, f, shape="saw"), 0.01, decay=2.5), 0.15)
                       for f in (523.25, 659.25, 783.99, 1046.5)])
        return s.mix([(0, crowd(2.0, 18, 60), 1.0), (0, s.lowpass(chord, 3000), 1.0)])

    @add("treasureBoxSeLoop")
    def _():
        # A drum roll that loops seamlessly: exactly one second of 16 even strokes.
        length = s.n(1.0)
        strokes = []
        for k in range(16):
            hit = s.env(s.bandpass(s.noise(0.06), 1800, q=1.2), attack=0.0005, decay=55)
            body = s.drum(0.06, 220, 180, decay=50, noise_amount=0.0)
            strokes.append((k / 16.0, s.mix([(0, hit, 0.9), (0, body, 0.5)]), 0.9 if k % 2 else 1.0))
        roll = s.mix(strokes)
        out = roll[:length]
        for i, v in enumerate(roll[length:]):   # wrap the last stroke's tail onto the start
            out[i] += v
        return out

    return {name: fn() for name, fn in fx.items()}
