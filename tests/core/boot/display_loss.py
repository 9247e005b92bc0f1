#!/usr/bin/env python3
"""The display goes away under a running game: the game notices, saves and quits with status 0.

The game runs in a window on a private virtual X display. In the main menu the player buys the second free-drive
map (money and the unlock go into the save store; the save file itself is written at the next flush point, here
the quit). Then the X server is killed. The game has to log that the display went away, end with status 0 within
a minute, and leave a save file holding the unlock and the money left.

    display_loss.py --game PATH --out DIR        (exit 0: passed, 1: failed, 77: no X server or XTest here)
"""
import argparse
import glob
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "match"))
import play_through  # noqa: E402  (the virtual display, the game process and the screen checks)

Failure = play_through.Failure


class DisplayLossRun(play_through.Run):
    def save_file(self):
        homes = glob.glob(os.path.join(self.out, "play_through_*"))
        if len(homes) != 1:
            raise Failure("expected one data folder below %s, found %s" % (self.out, homes))
        # The save file's name, as the game has always written it, is the data folder's path plus "\strings".
        return os.path.join(homes[0], "data") + "\\strings"

    def save_holds(self, *texts):
        path = self.save_file()
        if not os.path.exists(path):
            return False
        with open(path, "rb") as f:
            data = f.read()
        return all(t.encode() in data for t in texts)

    def play(self):
        self.wait_load(1, "MainMenu")
        orange = play_through.orange
        self.keep("menu", self.wait_until(lambda p: orange(p.at(55, 110)) and orange(p.at(55, 266)), 2.0))
        panel = self.keep("free_drive_setup", self.click_until(190, 288, lambda p: orange(p.at(430, 605))))  # Free drive
        self.expect(orange(panel.at(430, 605)), "the free-drive panel is not showing")
        # Winter World, 25000
        dialog = self.keep("unlock_dialog", self.click_until(620, 322, lambda p: orange(p.at(600, 480)), 0.8))
        self.expect(play_through.orange(dialog.at(600, 480)), "the unlock dialog is not showing")
        self.display.click(670, 480)  # Unlock
        self.keep("unlocked", self.settle(1.0))
        self.expect(not self.save_holds("LevelWinterWorld"),
                    "the unlock was saved at once: this check no longer shows the quit-time save")

        # The X server dies. Our own connection goes first, so that this script is not ended by it.
        self.display.close()
        self.display = None
        self.xvfb.kill()
        self.xvfb.wait(10)
        try:
            status = self.proc.wait(60)
        except play_through.subprocess.TimeoutExpired:
            raise Failure("the game kept running after its display went away")
        with open(self.log_path, errors="replace") as f:
            log = f.read()
        self.expect("the display went away" in log, "the game did not say that the display went away")
        self.expect(status == 0, "the game ended with status %d after the display went away" % status)
        self.expect(self.save_holds("LevelWinterWorld", "25000"),
                    "the save file does not hold the unlock and the money left")
        print("display_loss: the game saved and quit with status 0", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    run = DisplayLossRun(os.path.abspath(args.game), out)
    try:
        display = run.start_x()
    except (FileNotFoundError, ConnectionError) as e:
        print("display_loss: skipped: %s" % e)
        run.stop()
        return play_through.SKIP
    try:
        run.start_game(display)
        run.play()
    except Failure as e:
        print("display_loss: FAILED: %s (pictures and game.log in %s)" % (e, out))
        return 1
    finally:
        run.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
