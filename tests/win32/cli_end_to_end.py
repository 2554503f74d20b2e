#!/usr/bin/env python3
"""dsf-hushtail-cli.exe end to end under Wine: each test runs the tool and looks at its exit
status, its output and the files it left, on DSF files written by make_dsf: Japanese and
other non-ASCII names, JSON output, paths past 260 characters, an output folder that cannot
be made, overwrite refused and accepted, the console, English and Japanese, an album joined in
its folder while a player holds one of its tracks.

    cli_end_to_end.py --cli dsf-hushtail-cli.exe --make-dsf make_dsf --hold-open hold_open.exe
                      --work DIR [unittest args]

Runs in the environment ctest gives it: a Wine prefix of its own and LC_ALL=C.UTF-8 (Unix
names and arguments reach the program as UTF-16 converted from the locale's character set,
which must be UTF-8)."""
import argparse
import fcntl
import json
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import termios
import time
import tty
import unicodedata
import unittest

cli = make_dsf = hold_open = work = None

# Wine's words for the Windows errors the tests meet, in English and in Japanese: the tool
# words the system's errors with FormatMessageW, in the display language, where the C
# runtime would say "No such file or directory" in English whatever the language.
FILE_NOT_FOUND = {"C.UTF-8": "File not found", "ja_JP.UTF-8": "ファイルが見つかりません"}
PATH_NOT_FOUND = {"C.UTF-8": "Path not found", "ja_JP.UTF-8": "パスが見つかりません"}
SHARING_VIOLATION = "Sharing violation"


def win(path):
    """The Windows name of a Unix path: Wine's Z: drive is the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def dsf(path):
    """A stereo DSF file at 2822400 Hz in 4096-byte blocks whose last blocks end in zero
    padding; returns its bytes and those its converted copy must hold."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([make_dsf, "--groups", "2", "--audio-bytes", "3000", path], check=True)
    content = read(path)
    tail = len(content) - 8192
    expected = content[:tail] + content[tail:].replace(b"\0", b"\x69")
    return content, expected


def album(folder, count):
    """An album of count tracks whose audio ends at another byte of the last block in each, so
    that joining it moves audio between them; gives the tracks' paths, in order."""
    tracks = [os.path.join(folder, f"{i:02}.dsf") for i in range(1, count + 1)]
    os.makedirs(folder, exist_ok=True)
    for i, track in enumerate(tracks):
        subprocess.run([make_dsf, "--groups", "3", "--audio-bytes", str(1000 + 500 * i), track],
                       check=True)
    return tracks


class Player:
    """A player holding a file open without delete sharing (and, unless it shares writing,
    without write sharing) from a Wine process of its own, until released."""

    def __init__(self, path, share_writing):
        flags = [] if share_writing else ["--no-write-sharing"]
        self.process = subprocess.Popen(["wine", hold_open, *flags, win(path)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=environment("C.UTF-8"))
        # It says so once the file is open.
        self.held = self.process.stdout.readline().strip() == b"held"

    def release(self):
        self.process.stdin.close()
        self.process.wait()
        self.process.stdout.close()


def padding_silenced(content):
    """What a repair in place makes of a file dsf() wrote: the zeros of each channel's
    padding, the last 1096 bytes of its last block, become 0x69."""
    repaired = bytearray(content)
    for channel in range(2):
        block = 92 + (2 + channel) * 4096
        repaired[block + 3000:block + 4096] = b"\x69" * 1096
    return bytes(repaired)


def environment(locale):
    """The tool's language follows Windows' display language, which Wine takes from the Unix
    locale: English in C.UTF-8, Japanese in ja_JP.UTF-8."""
    env = {k: v for k, v in os.environ.items() if k != "LANGUAGE" and not k.startswith("LC_")}
    return {**env, "LC_ALL": locale, "LANG": locale}


def run(*args, cwd, locale="C.UTF-8"):
    """Runs the tool; gives its exit status, standard output and standard error as text."""
    try:
        done = subprocess.run(["wine", cli, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60, env=environment(locale))
    except subprocess.TimeoutExpired:
        return None, "", "no end within 60 seconds"
    # Windows text mode ends lines in CR LF.
    text = lambda raw: raw.decode("utf-8", "replace").replace("\r\n", "\n")
    return done.returncode, text(done.stdout), text(done.stderr)


def run_into_one_file(*args, cwd):
    """Runs the tool with standard output and error in one file, as after 2>&1; gives its
    exit status and the file's text."""
    log = os.path.join(cwd, "output.txt")
    with open(log, "wb") as both:
        done = subprocess.run(["wine", cli, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                              stdout=both, stderr=both, timeout=60, env=environment("C.UTF-8"))
    return done.returncode, read(log).decode("utf-8", "replace").replace("\r\n", "\n")


def json_or_none(text):
    try:
        return json.loads(text)
    except ValueError:
        return None


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)


def columns(text):
    """The columns text takes on a terminal, a wide (East Asian) character two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def console(*args, cwd, answer=None, fits=()):
    """Runs the tool on a terminal; gives its exit status and what the terminal showed,
    without escape sequences. answer is typed when the question shows. The terminal is 200
    columns wider than the longest of the texts in fits, so that each shows on one line
    whatever the length of the folders in its paths: the console breaks a longer line at the
    terminal's width, and a question or path broken in two is not found."""
    master, slave = pty.openpty()
    width = 200 + max((columns(text) for text in fits), default=0)
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, width, 0, 0))
    # Raw from the start, as Wine's console makes it: the answer must reach the console as
    # typed (Enter is CR), even when it comes before the console has set the terminal up.
    tty.setraw(slave)
    process = subprocess.Popen(["wine", cli, *args], cwd=cwd, stdin=slave, stdout=slave,
                               stderr=slave, start_new_session=True,
                               env=environment("C.UTF-8"))
    os.close(slave)
    raw, deadline = b"", time.monotonic() + 60
    shown = lambda: re.sub(r"\x1b\[[?0-9;]*[A-Za-z]", "", raw.decode("utf-8", "replace"))
    while time.monotonic() < deadline:
        if select.select([master], [], [], 0.5)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # every writer has closed the terminal
                break
            if not chunk:
                break
            raw += chunk
            if answer is not None and "[y/N]" in shown():
                os.write(master, answer.encode() + b"\r")
                answer = None
        elif process.poll() is not None:
            break
    if process.poll() is None:
        process.kill()
    process.wait()
    os.close(master)
    return process.returncode, shown()


class EndToEnd(unittest.TestCase):
    """Every test reads the Japanese track made once here and writes into a folder of its
    own, which is also its current folder."""

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        cls.album = os.path.join(work, "ソース", "アルバム")
        cls.track = os.path.join(cls.album, "トラック01.dsf")
        cls.content, cls.converted = dsf(cls.track)

    def setUp(self):
        self.here = os.path.join(work, self._testMethodName)
        os.makedirs(self.here)
        # The default output folder: the source's folder name in the current folder.
        self.default_output = os.path.join(self.here, "アルバム", "トラック01_Hushtail.dsf")

    # Inspection of a Japanese name, as a table and as JSON.
    def test_inspect_shows_a_japanese_name_in_an_english_table(self):
        status, out, err = run("inspect", win(self.track), cwd=self.here)
        detail = f"{status} {out!r} {err!r}"
        self.assertEqual(status, 0, detail)
        self.assertIn("トラック01", out, detail)
        self.assertIn(win(self.track), out, detail)
        self.assertIn("File name", out, detail)

    def test_inspect_json_names_a_japanese_file_in_a_japanese_folder(self):
        status, out, err = run("inspect", "--json", win(self.album), cwd=self.here)
        detail = f"{status} {out!r} {err!r}"
        report = json_or_none(out)
        self.assertEqual(status, 0, detail)
        self.assertIsNotNone(report, detail)
        self.assertEqual(len(report), 1, detail)
        self.assertEqual(report[0]["name"], "トラック01", detail)
        self.assertEqual(report[0]["path"], win(self.track), detail)
        self.assertTrue(report[0]["accepted"], detail)
        self.assertEqual(report[0]["sampleRate"], 2822400, detail)
        self.assertTrue(report[0]["zeroFill"], detail)

    # Other scripts and a character outside the Basic Multilingual Plane (a surrogate pair).
    def test_convert_json_of_other_scripts(self):
        for name in ["Ünïcødé café", "🎵 Тест", "한국어 트랙"]:
            with self.subTest(name=name):
                path = os.path.join(self.here, "names", name + ".dsf")
                source, expected = dsf(path)
                output_dir = os.path.join(self.here, "出力")
                status, out, err = run("convert", "--json", "--output-dir", win(output_dir),
                                       win(path), cwd=self.here)
                output = os.path.join(output_dir, name + "_Hushtail.dsf")
                detail = f"{status} {out!r} {err!r}"
                report = json_or_none(out)
                self.assertEqual(status, 0, detail)
                self.assertIsNotNone(report, detail)
                self.assertTrue(report[0]["converted"], detail)
                self.assertEqual(report[0]["source"], win(path), detail)
                self.assertEqual(report[0]["output"], win(output), detail)
                self.assertTrue(read(output) == expected, "the copy is not the converted file")
                self.assertTrue(read(path) == source, "the source changed")

    def test_convert_into_the_default_folder(self):
        status, out, err = run("convert", win(self.track), cwd=self.here)
        detail = f"{status} {out!r} {err!r}"
        self.assertEqual(status, 0, detail)
        self.assertTrue(read(self.default_output) == self.converted,
                        "the copy is not the converted file")
        self.assertEqual(out.strip(), win(self.default_output), detail)

    # Overwrite: refused with --no (the copy stays as it was), accepted with --yes, and
    # refused without a terminal to ask on.
    def test_overwrite(self):
        write(self.default_output, b"earlier")
        for flags, expected_status, expected_content in [
                (["--no"], 1, b"earlier"), ([], 1, b"earlier"), (["--yes"], 0, self.converted)]:
            with self.subTest(flags=flags or "no answer"):
                status, out, err = run("convert", *flags, win(self.track), cwd=self.here)
                detail = f"{status} {out!r} {err!r}"
                self.assertEqual(status, expected_status, detail)
                self.assertTrue(read(self.default_output) == expected_content,
                                f"the copy holds {read(self.default_output)[:16]!r}…")
                self.assertEqual(sorted(os.listdir(os.path.dirname(self.default_output))),
                                 ["トラック01_Hushtail.dsf"], detail)

    # Paths past 260 characters: a deep source, a deep output folder, and the search of a
    # deep folder.
    def deep_track(self):
        deep = os.path.join(self.here, "x" * 120 + "1", "y" * 120 + "2")
        long_track = os.path.join(deep, "深い" * 20 + ".dsf")
        long_output = os.path.join(deep, "out", "深い" * 20 + "_Hushtail.dsf")
        return deep, long_track, long_output

    def test_convert_between_paths_past_260_characters(self):
        deep, long_track, long_output = self.deep_track()
        source, expected = dsf(long_track)
        status, out, err = run("convert", "--output-dir", win(os.path.join(deep, "out")),
                               win(long_track), cwd=self.here)
        detail = f"{len(win(long_output))} characters: {status} {out!r} {err!r}"
        self.assertGreater(len(win(long_track)), 260)
        self.assertEqual(status, 0, detail)
        self.assertTrue(read(long_output) == expected, "the copy is not the converted file")

    def test_inspect_json_searches_folders_whose_files_paths_are_past_260_characters(self):
        deep, long_track, long_output = self.deep_track()
        dsf(long_track)
        run("convert", "--output-dir", win(os.path.join(deep, "out")), win(long_track),
            cwd=self.here)
        status, out, err = run("inspect", "--json",
                               win(os.path.join(self.here, "x" * 120 + "1")), cwd=self.here)
        detail = f"{status} {out!r} {err!r}"
        report = json_or_none(out)
        self.assertEqual(status, 0, detail)
        self.assertIsNotNone(report, detail)
        self.assertEqual([r["path"] for r in report], [win(long_output), win(long_track)],
                         detail)

    # An output folder whose parent is missing: nothing is made, and the reason is given.
    def test_an_output_folder_that_cannot_be_made_gives_exit_1_and_the_reason(self):
        missing = os.path.join(self.here, "no", "such", "出力")
        status, out, err = run("convert", "--output-dir", win(missing), win(self.track),
                               cwd=self.here)
        detail = f"{status} {out!r} {err!r}"
        self.assertEqual(status, 1, detail)
        self.assertFalse(os.path.exists(os.path.join(self.here, "no")), detail)
        self.assertIn(f"{win(missing)} could not be written: the output folder cannot be created: "
                      f"{PATH_NOT_FOUND['C.UTF-8']}\n", err, detail)

    # An output folder that is a file: Windows' own error, in its own words (as UTF-8),
    # without the full stop and line break Windows ends them with.
    def test_a_windows_error_is_reported_in_the_systems_words(self):
        blocker = os.path.join(self.here, "ファイル")
        write(blocker, b"in the way")
        status, out, err = run("convert", "--output-dir", win(blocker), win(self.track),
                               cwd=self.here)
        copy = os.path.join(blocker, "トラック01_Hushtail.dsf")
        reason = re.search(re.escape(f"{win(copy)} could not be written: ") + r"(.+)\n", err)
        detail = f"{status} {out!r} {err!r}"
        self.assertEqual(status, 1, detail)
        self.assertIsNotNone(reason, detail)
        self.assertFalse(reason.group(1).endswith("."), detail)
        self.assertFalse(reason.group(1).startswith("Input/output"), detail)

    # Refusals on standard error with the system's reason.
    def test_refusals_name_the_file_and_the_reason(self):
        memo = os.path.join(self.here, "メモ.txt")
        write(memo, b"not audio")
        status, out, err = run("inspect", win(memo), win(os.path.join(self.here, "ない.dsf")),
                               cwd=self.here)
        detail = f"{status} {out!r} {err!r}"
        self.assertEqual(status, 1, detail)
        self.assertIn(f"{win(memo)} is not a DSF file: the extension is not "
                      ".dsf or .DSF", err, detail)
        self.assertIn(f"{win(os.path.join(self.here, 'ない.dsf'))} could not be read: "
                      f"{FILE_NOT_FOUND['C.UTF-8']}\n", err, detail)

    # With both outputs in one file, each file's line comes before its path and after the
    # lines of the files before it, however the two are buffered.
    def test_both_outputs_in_one_file_keep_the_lines_in_order(self):
        album = os.path.join(self.here, "album")
        first, second = os.path.join(album, "01.dsf"), os.path.join(album, "03.dsf")
        dsf(first)
        dsf(second)
        not_dsf = os.path.join(album, "02.dsf")
        write(not_dsf, b"junk")
        status, text = run_into_one_file("convert", "--in-place", win(album), cwd=self.here)
        # Each channel's audio ends 3000 bytes into its last block of 4096.
        repaired = "repaired, 2192 bytes changed"
        self.assertEqual(status, 1, text)
        self.assertEqual(f"{win(first)}: {repaired}\n{win(first)}\n"
                         f"{win(not_dsf)} is not a DSF file: no DSF fmt and data chunks\n"
                         f"{win(second)}: {repaired}\n{win(second)}\n"
                         "2 repaired, 1 refused\n", text)

    # A full or closed standard output costs no byte of the user's files and no line of the
    # log: the run takes no new file once a write fails, finishes those in hand, and says
    # why it failed.
    def test_a_failing_output_is_said_and_costs_no_file(self):
        album = os.path.join(self.here, "album")
        log = os.path.join(self.here, "log.txt")
        for case in ("full", "closed"):
            with self.subTest(output=case):
                shutil.rmtree(album, ignore_errors=True)
                tracks = {}
                for i in range(300):
                    track = os.path.join(album, f"{i:03}.dsf")
                    content, _ = dsf(track)
                    tracks[track] = (content, padding_silenced(content))
                with open(log, "wb") as err, open("/dev/full", "wb") as full:
                    done = subprocess.run(
                        ["wine", cli, "convert", "--in-place", win(album)], cwd=self.here,
                        stdin=subprocess.DEVNULL, stdout=full if case == "full" else None,
                        stderr=err, timeout=120, env=environment("C.UTF-8"),
                        preexec_fn=(lambda: os.close(1)) if case == "closed" else None)
                raw = read(log)
                text = raw.decode("utf-8", "replace")
                self.assertEqual(done.returncode, 1, text[-300:])
                self.assertRegex(text, r"\r\ndsf-hushtail-cli: standard output: [^\r\n]+\r\n$")
                self.assertNotIn(b"\n", raw.replace(b"\r\n", b""), "a line end without CR")
                for track, (content, repaired) in tracks.items():
                    now = read(track)
                    self.assertTrue(now in (content, repaired), f"{track} holds other bytes")
                    if now == repaired:
                        self.assertIn(f"{win(track)}: repaired, 2192 bytes changed\r\n", text)

    # In Japanese when Windows' display language is Japanese, from the catalog built in.
    def test_a_japanese_display_language_gives_the_japanese_table_and_refusal(self):
        memo = os.path.join(self.here, "メモ.txt")
        write(memo, b"not audio")
        status, out, err = run("inspect", win(self.track), win(memo), cwd=self.here,
                               locale="ja_JP.UTF-8")
        detail = f"{status} {out!r} {err!r}"
        self.assertEqual(status, 1, detail)
        self.assertTrue(out.startswith("ファイル名  サンプリングレート  ゼロフィル  ID3タグ"), detail)
        self.assertEqual(f"{win(memo)}はDSFファイルではありません: 拡張子が .dsf でも "
                         ".DSF でもありません\n", err, detail)

    # The system's reasons in the display language too, never the C runtime's English; the
    # JSON report's reasons in English in every language, for the scripts that compare them.
    def test_the_systems_reasons_follow_the_display_language(self):
        missing_file = os.path.join(self.here, "ない.dsf")
        missing_folder = os.path.join(self.here, "no", "such", "出力")
        blocked = os.path.join(self.here, "blocked")
        os.makedirs(os.path.join(blocked, "トラック01_Hushtail.dsf"))
        blocked_copy = win(os.path.join(blocked, "トラック01_Hushtail.dsf"))
        english = {
            "missing file": f"{win(missing_file)} could not be read: "
                            f"{FILE_NOT_FOUND['C.UTF-8']}",
            "missing folder": f"{win(missing_folder)} could not be written: the output folder "
                              f"cannot be created: {PATH_NOT_FOUND['C.UTF-8']}",
            "folder in the way": f"{blocked_copy} could not be written: Is a directory",
        }
        japanese = {
            "missing file": f"{win(missing_file)}を読み込めませんでした: "
                            f"{FILE_NOT_FOUND['ja_JP.UTF-8']}",
            "missing folder": f"{win(missing_folder)}に書き込めませんでした: "
                              f"出力先フォルダを作成できません: {PATH_NOT_FOUND['ja_JP.UTF-8']}",
            "folder in the way": f"{blocked_copy}に書き込めませんでした: ディレクトリです",
        }
        runs = {
            "missing file": ["inspect", win(missing_file)],
            "missing folder": ["convert", "--output-dir", win(missing_folder), win(self.track)],
            "folder in the way": ["convert", "--yes", "--output-dir", win(blocked),
                                  win(self.track)],
        }
        for locale, lines in [("C.UTF-8", english), ("ja_JP.UTF-8", japanese)]:
            for case, args in runs.items():
                with self.subTest(locale=locale, case=case):
                    status, out, err = run(*args, cwd=self.here, locale=locale)
                    detail = f"{status} {out!r} {err!r}"
                    self.assertEqual(status, 1, detail)
                    self.assertEqual(err.splitlines()[0], lines[case], detail)
        for case in ["missing folder", "folder in the way"]:
            with self.subTest(json=case):
                status, out, err = run(runs[case][0], "--json", *runs[case][1:], cwd=self.here,
                                       locale="ja_JP.UTF-8")
                report = json_or_none(out)
                detail = f"{status} {out!r} {err!r}"
                self.assertIsNotNone(report, detail)
                reason = english[case].split(" could not be written: ")[1]
                self.assertEqual(report[0]["reason"], reason, detail)
                self.assertEqual(err.splitlines()[0], japanese[case], detail)

    # A player holds one track of an album open without delete sharing, so Windows lets that
    # track be neither renamed nor deleted: the join in place stops with no track joined, every
    # track byte for byte as it was and no file of the join's own in the folder, while the
    # player still holds it. Once the player lets go, the next run joins the album as a run
    # never stopped does. A player that shares no writing either is met when the join opens
    # the track for writing.
    def test_a_join_in_place_stops_at_a_track_a_player_holds_and_leaves_the_album_as_it_was(self):
        joined = os.path.join(self.here, "uninterrupted")
        album(joined, 5)
        status, out, err = run("convert", "--gapless", "--in-place", "--yes", win(joined),
                               cwd=self.here)
        self.assertEqual(status, 0, f"{out!r} {err!r}")
        expected = {name: read(os.path.join(joined, name)) for name in os.listdir(joined)}
        for held, share_writing in [(0, True), (2, True), (4, True), (2, False)]:
            with self.subTest(held=held, share_writing=share_writing):
                folder = os.path.join(self.here, f"held{held}-{share_writing}")
                tracks = album(folder, 5)
                before = {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}
                player = Player(tracks[held], share_writing)
                try:
                    self.assertTrue(player.held)
                    status, out, err = run("convert", "--gapless", "--in-place", "--yes",
                                           "--json", win(folder), cwd=self.here)
                    report = json_or_none(out)
                    detail = f"{status} {out!r} {err!r}"
                    self.assertEqual(status, 1, detail)
                    self.assertIsNotNone(report, detail)
                    self.assertEqual([r["source"] for r in report], [win(t) for t in tracks])
                    now = {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}
                    self.assertEqual(sorted(now), sorted(before), detail)
                    for name, content in before.items():
                        self.assertTrue(now[name] == content, f"{name} changed")
                    # The player's hold is the reason, met before anything was renamed.
                    for entry in report:
                        self.assertFalse(entry["converted"], detail)
                        self.assertEqual(entry["reason"], SHARING_VIOLATION, detail)
                    self.assertIn(f"stopped at {os.path.basename(tracks[held])}", err, detail)
                finally:
                    player.release()

                status, out, err = run("convert", "--gapless", "--in-place", "--yes", "--json",
                                       win(folder), cwd=self.here)
                detail = f"{status} {out!r} {err!r}"
                self.assertEqual(status, 0, detail)
                self.assertEqual(err, "", detail)
                self.assertEqual(sorted(os.listdir(folder)), sorted(expected), detail)
                for name, content in expected.items():
                    self.assertTrue(read(os.path.join(folder, name)) == content,
                                    f"{name} is not the track an uninterrupted join makes")

    # The console: with a terminal the tool writes to the console as UTF-16 (else the
    # console shows UTF-8 bytes through its own code page), asks before it overwrites, and
    # reads the answer as UTF-16, so that "はい" arrives intact.
    def test_a_console_shows_the_table_with_a_japanese_name(self):
        status, screen = console("inspect", win(self.track), cwd=self.here,
                                 fits=[win(self.track)])
        self.assertEqual(status, 0, repr(screen))
        self.assertIn("File name", screen)
        self.assertIn("トラック01", screen)
        self.assertIn(win(self.track), screen)

    def test_a_console_asks_before_overwriting_and_takes_hai_for_yes(self):
        write(self.default_output, b"earlier")
        question = f"{win(self.default_output)} already exists. Replace it? [y/N]"
        status, screen = console("convert", win(self.track), cwd=self.here, answer="はい",
                                 fits=[question])
        self.assertEqual(status, 0, repr(screen))
        self.assertIn(question, screen)
        self.assertTrue(read(self.default_output) == self.converted,
                        "the copy is not the converted file")


def main():
    global cli, make_dsf, hold_open, work
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--make-dsf", required=True)
    parser.add_argument("--hold-open", required=True)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    cli, make_dsf, hold_open = args.cli, args.make_dsf, args.hold_open
    work = os.path.abspath(args.work)
    if not os.access(make_dsf, os.X_OK):
        sys.exit(f"no make_dsf at {make_dsf!r}: configure the cross build with "
                 "-DHUSHTAIL_HOST_MAKE_DSF=<native build>/bench/make_dsf")
    unittest.main(argv=[sys.argv[0], "--verbose", *rest])


if __name__ == "__main__":
    main()
