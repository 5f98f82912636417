#!/usr/bin/env python3
"""Makes every sound of the game: assets/Audio/SE/<name>.ogg and assets/Audio/BGM/<name>.ogg
(with <name>.loop.json beside each track). Needs oggenc (vorbis-tools); standard library only.

usage: tools/sound/make_sounds.py [--only NAME ...] [--out ASSETS_AUDIO_DIR]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from synth import Synth, master, rms_db, write_wav  # noqa: E402
import effects  # noqa: E402
import music  # noqa: E402

SE_RATE = 22050
BGM_RATE = 24000
LOUDNESS_DB = -16.0   # every file is mastered to this loudness (RMS of its sounding part)


def encode(wav, ogg, quality):
    # A serial number fixed by the name keeps a regenerated file byte for byte the same.
    serial = zlib.crc32(os.path.basename(ogg).encode()) & 0x7FFFFFFF
    subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(serial), "-o", ogg, wav], check=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "assets", "Audio"))
    ap.add_argument("--only", nargs="*")
    args = ap.parse_args()
    se_dir, bgm_dir = os.path.join(args.out, "SE"), os.path.join(args.out, "BGM")
    os.makedirs(se_dir, exist_ok=True)
    os.makedirs(bgm_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, sound in effects.effects(Synth(SE_RATE, seed=7)).items():
            if args.only and name not in args.only:
                continue
            sound = master(sound, LOUDNESS_DB)
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, sound, SE_RATE)
            encode(wav, os.path.join(se_dir, name + ".ogg"), 1)
            print(f"SE  {name:18s} {len(sound) / SE_RATE:5.2f} s  {rms_db(sound):6.1f} dB")
        for name, (song, lead) in music.TRACKS.items():
            if args.only and name not in args.only:
                continue
            s = Synth(BGM_RATE, seed=11)
            samples, start, end = music.render(s, song, lead)
            samples = master(samples, LOUDNESS_DB)
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, samples, BGM_RATE)
            encode(wav, os.path.join(bgm_dir, name + ".ogg"), 2)
            loop = {"loopStart": start / BGM_RATE, "loopEnd": end / BGM_RATE, "sampleRate": BGM_RATE,
                    "loopStartSample": start, "loopEndSample": end, "bpm": song["bpm"]}
            with open(os.path.join(bgm_dir, name + ".loop.json"), "w") as f:
                json.dump(loop, f, indent=2)
                f.write("\n")
            print(f"BGM {name:18s} {end / BGM_RATE:5.2f} s  loop {start / BGM_RATE:.4f}-{end / BGM_RATE:.4f} s"
                  f"  {rms_db(samples):6.1f} dB")


if __name__ == "__main__":
    main()
