"""The running-program checks' wait for the screen to stop changing, in place of a fixed pause
before a screenshot: grabs until two in a row are alike."""
import hashlib
import os
import subprocess
import sys
import time


def settle(rect=None, seconds=5.0):
    """Until the screen, or the rectangle (x, y, w, h) of it, looks the same in two grabs 0.1 s
    apart; False when it still changes after `seconds` (a playing video, a blinking caret)."""
    args = ['ffmpeg', '-loglevel', 'error', '-f', 'x11grab']
    if rect:
        x, y, w, h = rect
        args += ['-video_size', '%dx%d' % (w, h), '-i', '%s+%d,%d' % (os.environ['DISPLAY'], x, y)]
    else:
        args += ['-i', os.environ['DISPLAY']]
    args += ['-frames:v', '1', '-f', 'rawvideo', '-']
    end = time.monotonic() + seconds
    previous = None
    while True:
        now = hashlib.md5(subprocess.run(args, capture_output=True).stdout).digest()
        if now == previous: return True
        if time.monotonic() > end:
            print('     (the screen still changes after %.0f s)' % seconds, file=sys.stderr)
            return False
        previous = now
        time.sleep(0.1)
