"""The two music tracks, written as note data and rendered with the synthesiser.

Each track is an intro followed by a loop section; the renderer returns the samples and the
sample positions where the loop starts and ends (the end is the end of the file).
"""
import math

NOTE = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def freq(name):
    """'A4' → 440, 'F#5' → 739.99."""
    letter, rest = name[0], name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((NOTE[letter] + shift + 12 * (octave - 4)) / 12)


def parse(text):
    """'A4:1 r:0.5 ...' → [(start beat, note or None, beats)]."""
    out, beat = [], 0.0
    for token in text.split():
        name, length = token.split(":")
        length = float(length)
        out.append((beat, None if name == "r" else name, length))
        beat += length
    return out, beat


TRIADS = {"D": ("D3", "F#3", "A3"), "G": ("G3", "B3", "D4"), "Bm": ("B2", "D3", "F#3"),
          "Em": ("E3", "G3", "B3"), "A": ("A2", "C#3", "E3")}
ROOT = {"D": "D2", "G": "G2", "Bm": "B2", "Em": "E2", "A": "A2"}
FIFTH = {"D": "A2", "G": "D3", "Bm": "F#2", "Em": "B2", "A": "E2"}

def octave_up(text):
    """The same phrase an octave higher."""
    out = []
    for token in text.split():
        name, length = token.split(":")
        if name != "r":
            name = name[:-1] + str(int(name[-1]) + 1)
        out.append(f"{name}:{length}")
    return " ".join(out)


# In-game track: A (the tune), B (its answer), C (a bridge in the minor chords), A an octave up.
_A = ("A4:1 B4:0.5 A4:0.5 G4:1 E4:1  D4:1 E4:1 G4:2  A4:1 B4:0.5 D5:0.5 B4:1 A4:1  G4:1 A4:1 B4:2 "
      "D5:1 E5:0.5 D5:0.5 B4:1 A4:1  G4:0.5 A4:0.5 B4:1 A4:2  G4:1 E4:1 D4:1 E4:1  D4:3 r:1")
_B = ("B4:0.5 B4:0.5 D5:1 E5:1 D5:1  B4:1 A4:1 G4:2  A4:0.5 A4:0.5 B4:1 D5:1 B4:1  A4:4 "
      "E5:1 D5:1 B4:1 D5:1  A4:1 B4:0.5 A4:0.5 G4:2  E4:1 G4:1 A4:1 B4:1  D5:2 r:2")
_C = ("E5:1.5 D5:0.5 B4:1 A4:1  B4:1 A4:0.5 G4:0.5 E4:2  A4:1 B4:1 D5:1 E5:1  D5:3 r:1 "
      "B4:0.5 D5:0.5 E5:1 D5:0.5 B4:0.5 A4:1  G4:1 A4:1 B4:2  A4:1 G4:1 E4:1 A4:1  A4:2 r:2")

INGAME = {
    "bpm": 144,
    "intro_bars": 2,
    "intro_melody": "D4:0.5 F#4:0.5 A4:0.5 D5:0.5 A4:0.5 F#4:0.5 D4:1 "
                    "E4:0.5 G4:0.5 A4:0.5 B4:0.5 A4:1 r:1",
    "melody": " ".join([_A, _B, _C, octave_up(_A)]),
    "chords": "D D G G Bm Em A D  G D Em A G D A D  Em Em A A Bm G A A  D D G G Bm Em A D",
    "intro_chords": "D A",
}

PROMOTION = {
    "bpm": 152,
    "intro_bars": 1,
    "intro_melody": "r:0.5 A4:0.5 A4:0.5 A4:0.5 D5:2",
    "melody": (
        "D5:0.5 D5:0.5 D5:0.5 A4:0.5 D5:1 F#5:1  E5:1.5 D5:0.5 E5:1 A5:1  F#5:0.5 G5:0.5 A5:1 G5:1 F#5:1  E5:2 A4:2 "
        "B4:1 D5:1 G5:1.5 F#5:0.5  E5:1 D5:1 E5:1 F#5:1  G5:1 F#5:1 E5:1 C#5:1  D5:3 r:1"),
    "chords": "D A D A G D A D",
    "intro_chords": "A",
}


def render(s, song, lead):
    """lead: 'pluck' (shamisen-like) or 'brass'. Returns (samples, loop_start, loop_end)."""
    spb = 60.0 / song["bpm"]
    intro_beats = 4 * song["intro_bars"]
    chords = song["chords"].split()
    loop_beats = 4 * len(chords)
    parts = []

    def at(beat):
        return beat * spb

    def lead_note(name, beats):
        f = freq(name)
        dur = beats * spb
        if lead == "pluck":
            body = s.pluck(dur + 0.25, f, damping=0.995, bright=0.3)
            return s.env(s.lowpass(body, 3500), attack=0.002, release=0.08)
        tone = s.mix([(0, s.tone(dur + 0.05, f, shape="saw", vib=0.004, vib_rate=5.5), 0.6),
                      (0, s.tone(dur + 0.05, f * 1.004, shape="square"), 0.25)])
        return s.env(s.lowpass(tone, 2600), attack=0.02, release=0.06)

    def melody(text, start):
        notes, _ = parse(text)
        for beat, name, beats in notes:
            if name:
                parts.append((at(start + beat), lead_note(name, beats), 0.55))

    def bar_backing(chord, bar_beat, intro=False):
        root, fifth = freq(ROOT[chord]), freq(FIFTH[chord])
        bass = lambda f, b: s.env(s.tone(b * spb * 0.85, f, shape="tri"), attack=0.004, decay=2.0, release=0.03)
        for off, f, b in ((0, root, 1), (1.5, root * 2, 0.5), (2, fifth, 1), (3, root, 1)):
            parts.append((at(bar_beat + off), bass(f, b), 0.7))
        if not intro:
            for off in (0.5, 1.5, 2.5, 3.5):
                stab = s.mix([(0, s.tone(spb * 0.35, freq(n) * 2, shape="square"), 0.2) for n in TRIADS[chord]])
                parts.append((at(bar_beat + off), s.env(s.lowpass(stab, 1800), 0.003, decay=8), 0.35))
        # Percussion: taiko on 1 and 3, woodblock on 2 and 4, a shaker on every eighth.
        for off in (0, 2):
            parts.append((at(bar_beat + off), s.drum(0.35, 95, 55, decay=8, noise_amount=0.25), 0.9))
        parts.append((at(bar_beat + 3.5), s.drum(0.2, 160, 120, decay=14, noise_amount=0.3), 0.45))
        for off in (1, 3):
            parts.append((at(bar_beat + off), s.wood(0.08, 1400, 60), 0.25))
        for k in range(8):
            shaker = s.env(s.bandpass(s.noise(0.05), 7000, q=1.0), 0.002, decay=70)
            parts.append((at(bar_beat + k * 0.5), shaker, 0.25 if k % 2 else 0.15))

    for i, chord in enumerate(song["intro_chords"].split()):
        bar_backing(chord, 4 * i, intro=True)
    melody(song["intro_melody"], 0)
    for i, chord in enumerate(chords):
        bar_backing(chord, intro_beats + 4 * i)
    melody(song["melody"], intro_beats)

    loop_start = s.n(at(intro_beats))
    loop_end = s.n(at(intro_beats + loop_beats))
    full = s.mix(parts)
    out = full[:loop_end] + [0.0] * max(0, loop_end - len(full))
    # Notes that ring past the loop's end sound again at its start when the loop repeats.
    for i, v in enumerate(full[loop_end:]):
        out[loop_start + i] += v
    return out, loop_start, loop_end


TRACKS = {"Davadiv_01_ingame": (INGAME, "pluck"), "Davadiv_02_promotion": (PROMOTION, "brass")}
