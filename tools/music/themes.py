"""The ten Zephyrkin themes as note data (see compose.py for the notation).

parts: name -> [General MIDI program, velocity, style]; the melody and counter lines are written
out, the accompaniment and bass follow the chords in the named style.
"""

THEMES = {
    # Home screen: bright and bouncy, a tune to hum while choosing a game.
    "home": dict(
        tempo=112, key="C", scale="major", octave=1, drums="light",
        parts={"melody": [9, 96], "counter": [73, 70], "accomp": [24, 62, "offbeat"], "bass": [33, 88, "two"]},
        phrases={
            "A": ["1 - 3 - 5 - 3 5", "6 - 5 - 3 - . .", "4 - 6 - 1' - 6 4", "5 - - - . . 5 6"],
            "B": ["1' - 7 6 5 - 3 -", "4 5 6 - 5 - . .", "3 4 5 - 6 5 4 3", "2 - - - 5 - . ."],
            "C": ["6 - 1' - 6 5 3 -", "5 - 3 - 2 3 1 -", "4 - 4 5 6 - 7 -", "1' - - - . . . ."],
        },
        chords={"A": ["1", "6", "4", "5"], "B": ["1", "4", "1", "5"], "C": ["6", "1", "4", "1"]},
        counter={"B": ["3 - - - 5 - - -", "6 - - - 5 - - -", "5 - - - 4 - - -", "5 - - - 7, - - -"],
                 "C": ["1 - - - 3 - - -", "3 - - - 1 - - -", "6, - - - 2 - - -", "3 - - - 1 - - -"]},
        form=["A", "B", "A", "C", "B", "C"],
    ),
    # Lobby: relaxed, a little jazzy, waiting for friends to sit down.
    "lobby": dict(
        tempo=100, key="F", scale="major", octave=1, drums="soft",
        parts={"melody": [11, 90], "accomp": [4, 60, "stab"], "bass": [32, 84, "walk"]},
        phrases={
            "A": ["3 - 5 - . 6 5 3", "2 - - - . . 1 2", "3 - 5 - 6 1' 6 5", "6 - - - . . . ."],
            "B": ["1' - 7 - 6 - 5 -", "4 - 6 - 5 - 3 -", "2 3 4 - 3 - 2 -", "1 - - - . . . ."],
        },
        chords={"A": ["1/7", "2/7", "1/7", "4/7"], "B": ["4/7", "2/7", "5/7", "1/7"]},
        counter={},
        form=["A", "B", "A", "B", "A"],
    ),
    # Prologue: a gentle waltz over the home meadow, a music box and strings.
    "prologue": dict(
        tempo=120, beats=3, key="G", scale="major", octave=1, drums="waltz",
        parts={"melody": [10, 92], "counter": [48, 60], "accomp": [46, 58, "waltz"], "bass": [43, 78, "waltz"]},
        phrases={
            "A": ["5 - - 3 - 1", "2 - - 3 - 4", "5 - - 6 - 5", "3 - - - - -"],
            "B": ["6 - - 5 - 4", "3 - - 2 - 1", "2 - - 4 - 3", "2 - - - - -"],
            "C": ["1' - - 7 - 6", "5 - - 3 - 1", "4 - - 3 - 2", "1 - - - - -"],
        },
        chords={"A": ["1", "5", "1", "1"], "B": ["4", "1", "5", "5"], "C": ["4", "1", "5", "1"]},
        counter={"A": ["3 - - - - -", "5, - - - - -", "3 - - - - -", "1 - - - - -"],
                 "C": ["6 - - - - -", "3 - - - - -", "2 - - 7, - -", "3 - - - - -"]},
        form=["A", "B", "A", "C", "B", "A", "B", "C"],
    ),
    # Region 1, the sea island: sunny calypso on steel drums.
    "region1": dict(
        tempo=120, key="D", scale="mixolydian", octave=1, drums="calypso",
        parts={"melody": [114, 98], "counter": [12, 72], "accomp": [25, 58, "offbeat"], "bass": [33, 90, "calypso"]},
        phrases={
            "A": ["5 - 5 6 5 - 3 -", "1 - 2 - 3 - . .", "5 - 5 6 7 - 6 5", "4 - - - . . . ."],
            "B": ["3 - 4 5 - 5 4 3", "2 - 3 4 - 4 3 2", "1 - 2 3 - 5 3 2", "1 - - - . . 5 -"],
        },
        chords={"A": ["1", "1", "7", "4"], "B": ["1", "5", "4", "1"]},
        counter={"B": [". . 1' - . . 1' -", ". . 7 - . . 7 -", ". . 6 - . . 5 -", ". . 1' - . . . ."]},
        form=["A", "A", "B", "A", "B", "B"],
    ),
    # Region 2, the maple farm: a cheerful country reel with fiddle and banjo.
    "region2": dict(
        tempo=128, key="A", scale="major", octave=1, drums="country",
        parts={"melody": [40, 96], "counter": [105, 74], "accomp": [25, 56, "offbeat"], "bass": [32, 88, "two"]},
        phrases={
            "A": ["1 2 3 5 6 5 3 2", "1 - 1 2 3 - 1 -", "4 5 6 1' 6 5 4 3", "2 - 5, - 2 - . ."],
            "B": ["5 - 5 6 5 3 1 3", "4 - 4 5 4 2 7, 2", "3 - 3 4 5 6 5 3", "1 - 1 - 1 - . ."],
        },
        chords={"A": ["1", "1", "4", "5"], "B": ["1", "5", "4", "1"]},
        counter={"A": ["1' - - - 1' - - -", "3' - - - 1' - - -", "6 - - - 1' - - -", "7 - - - 5 - - -"]},
        form=["A", "B", "A", "B", "B", "A", "B"],
    ),
    # Region 3, the snowy valley: hushed and twinkling, celesta over plucked strings.
    "region3": dict(
        tempo=96, key="E", scale="minor", octave=1, drums="bells", drum_vel=60,
        parts={"melody": [8, 92], "counter": [49, 56], "accomp": [45, 66, "arp"], "bass": [42, 70, "root"]},
        phrases={
            "A": ["5 - 3 - 1 - 3 5", "6 - 5 - 3 - . .", "4 - 3 - 2 - 3 4", "5 - - - . . . ."],
            "B": ["1' - 7 - 6 - 5 -", "6 - 5 - 4 - 3 -", "2 - 3 - 4 - 2 -", "3 - - - . . . ."],
        },
        chords={"A": ["1", "6", "4", "5"], "B": ["3", "4", "7", "1"]},
        counter={"A": ["1 - - - - - - -", "1 - - - - - - -", "6, - - - - - - -", "7, - - - - - - -"],
                 "B": ["3 - - - - - - -", "1 - - - - - - -", "2 - - - - - - -", "1 - - - - - - -"]},
        form=["A", "B", "A", "B", "A"],
    ),
    # Endless: a tireless chiptune chase under the night sky.
    "endless": dict(
        tempo=140, key="A", scale="minor", octave=1, drums="drive",
        parts={"melody": [80, 92], "counter": [81, 62], "accomp": [89, 50, "pad"], "bass": [38, 96, "drive"]},
        phrases={
            "A": ["1 - 1 3 5 - 3 1", "7, - 7, 2 5 - 2 7,", "6, - 6, 1 4 - 1 6,", "5, - 7, - 2 - 5 -"],
            "B": ["5 - 6 5 3 - 1 -", "4 - 5 4 2 - 7, -", "3 - 4 3 1 - 6, -", "2 - 3 - 5 - 7 -"],
            "C": ["1' - 7 - 5 - 3 -", "2' - 1' - 7 - 5 -", "6 - 5 - 4 - 3 -", "2 - - - 5, - - -"],
        },
        chords={"A": ["1", "7", "6", "5"], "B": ["1", "7", "6", "5"], "C": ["6", "7", "4", "5"]},
        counter={"B": ["1' - - - 1' - - -", "7 - - - 7 - - -", "1' - - - 6 - - -", "7 - - - 2' - - -"]},
        form=["A", "A", "B", "C", "A", "B", "C"],
    ),
    # The boss: a menacing march with brass over driving strings.
    "boss": dict(
        tempo=150, key="C", scale="harmonic", octave=0, drums="boss",
        parts={"melody": [61, 100], "counter": [56, 70], "accomp": [48, 72, "ostinato"], "bass": [47, 96, "two"]},
        phrases={
            "A": ["1 - - 1 b3 - 1 -", "5 - - 4 b3 - 2 -", "1 - - 1 b3 - 5 -", "7, - - - - - . ."],
            "B": ["5 - 6 - 5 - 4 -", "b3 - 4 - b3 - 2 -", "1 - 2 - b3 - 4 -", "5 - - - 7, - . ."],
        },
        chords={"A": ["1", "4", "1", "5"], "B": ["6", "4", "1", "5"]},
        counter={"B": ["1' - - - 1' - - -", "1' - - - 7 - - -", "5 - - - 1' - - -", "2' - - - 7 - - -"]},
        form=["A", "A", "B", "A", "B", "B", "A", "B"],
    ),
    # The boss's second phase: faster, heavier, everything at stake.
    "boss_phase2": dict(
        tempo=168, key="D", scale="harmonic", octave=0, drums="heavy", drum_vel=92,
        parts={"melody": [30, 96], "counter": [62, 78], "accomp": [48, 70, "ostinato"], "bass": [34, 100, "drive"]},
        phrases={
            "A": ["1 1 b3 1 4 1 b3 1", "5 - 4 - b3 - 2 -", "1 1 b3 1 5 1 4 b3", "2 - - - 7, - - -"],
            "B": ["5 - 5 b6 5 - 4 b3", "4 - 4 5 4 - b3 2", "b3 - b3 4 b3 - 2 1", "7, - 2 - 5 - 7 -"],
            "C": ["1' - - - 7 - - -", "b6 - - - 5 - - -", "4 - - - b3 - - -", "2 - - - 7, - - -"],
        },
        chords={"A": ["1", "5", "1", "5"], "B": ["6", "4", "1", "5"], "C": ["6", "7", "4", "5"]},
        counter={"C": ["3 - - - 2 - - -", "1 - - - 7, - - -", "6, - - - 5, - - -", "7, - - - 5, - - -"]},
        form=["A", "A", "B", "C", "A", "B", "C", "B", "A"],
    ),
    # The ending: warm and open-hearted, flying home together.
    "ending": dict(
        tempo=84, key="C", scale="major", octave=1, drums="none",
        parts={"melody": [73, 90], "counter": [48, 62], "accomp": [0, 64, "arp"], "bass": [42, 74, "root"]},
        phrases={
            "A": ["3 - - 2 1 - 5, -", "6, - 1 - 2 - 3 -", "4 - - 3 2 - 1 -", "2 - - - - - . ."],
            "B": ["5 - - 6 5 - 3 -", "4 - - 5 4 - 2 -", "3 - 4 - 5 - 6 -", "5 - - - - - . ."],
            "C": ["1' - - 7 6 - 5 -", "4 - - 3 2 - 1 -", "2 - - 3 4 - 7, -", "1 - - - - - - -"],
        },
        chords={"A": ["1", "6", "4", "5"], "B": ["1", "2", "4", "5"], "C": ["4", "1", "5", "1"]},
        counter={"B": ["1 - - - - - - -", "6, - - - - - - -", "1 - - - 2 - - -", "7, - - - - - - -"],
                 "C": ["6 - - - 5 - - -", "6 - - - 5 - - -", "7, - - - 2 - - -", "3 - - - - - - -"]},
        form=["A", "B", "A", "C", "C"],
    ),
}
