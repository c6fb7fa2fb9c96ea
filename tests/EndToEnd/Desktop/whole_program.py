#!/usr/bin/env python3
# The whole program on the test desktop (scripts/test-services.sh: Xvfb + jwm with its tray, AT-SPI,
# PulseAudio with the pipe microphone), as a user meets it: start, a take of gtk3-demo started with
# the hot key, clicks, typing and microphone beeps during it, the tray panel read over AT-SPI while
# it runs, the stop into the editor, save, quit. Every step keeps a screenshot; the checks read the
# package the take became. Usage: whole_program.py <vorlane program> <folder for screenshots>
import json, os, shutil, signal, struct, subprocess, sys, tempfile, threading, time

import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

PROGRAM, SHOTS = sys.argv[1], sys.argv[2]
SKIP = 77
os.makedirs(SHOTS, exist_ok=True)
if not os.environ.get('DISPLAY') or not os.environ.get('VORLANE_TEST_MIC_FIFO'):
    print('needs the test desktop (scripts/test-services.sh)')
    sys.exit(SKIP)
for tool in ('xdotool', 'gtk3-demo', 'ffmpeg', 'ffprobe', 'xwininfo', 'pactl'):
    if not shutil.which(tool):
        print('missing %s' % tool)
        sys.exit(SKIP)

failures = []
def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what, flush=True)
    if not ok: failures.append(what)
    return ok

def fail(what):
    check(False, what)
    finish()

def sh(*args, check_=False, **kw):
    return subprocess.run(args, capture_output=True, text=True, check=check_, **kw).stdout

def xdotool(*args):
    return sh('xdotool', *[str(a) for a in args])

# ---- the private user the program runs as ---------------------------------------------------------
home = tempfile.mkdtemp(prefix='vorlane-e2e-')
env = dict(os.environ)
env.update(HOME=home, XDG_CONFIG_HOME=home + '/config', XDG_DATA_HOME=home + '/data',
           XDG_CACHE_HOME=home + '/cache', XDG_VIDEOS_DIR=home + '/videos', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
           QT_QPA_PLATFORM='xcb')
os.makedirs(home + '/config/Vorlane')
with open(home + '/config/Vorlane/Vorlane.conf', 'w') as f:
    f.write('[General]\nisMicrophoneEnabled=true\nisSystemAudioEnabled=false\n')
children = []

def finish():
    for child in children:
        if child.poll() is None: child.kill()
    print('%d failure(s)' % len(failures))
    print('screenshots in %s' % SHOTS)
    sys.exit(1 if failures else 0)

# ---- the pipe microphone: silence in real time, 60 ms tones of 1 kHz on request ---------------------
class PipeMicrophone:
    RATE = 48000
    CHUNK = 480   # 10 ms
    def __init__(self, fifo):
        self.fd = os.open(fifo, os.O_WRONLY)
        self.lock = threading.Lock()
        self.beep_left = 0
        self.beeps = []     # monotonic times the tones' first samples were written
        self.written = 0
        self.start = time.monotonic()
        self.stop = False
        self.thread = threading.Thread(target=self.pump, daemon=True)
        self.thread.start()
    def beep(self):
        with self.lock:
            self.beep_left = int(0.06 * self.RATE)
            self.beep_requested = True
        while True:
            time.sleep(0.005)
            with self.lock:
                if self.beep_left < int(0.06 * self.RATE): return self.beeps[-1]
    def pump(self):
        import math
        while not self.stop:
            samples = []
            with self.lock:
                beginning = self.beep_left == int(0.06 * self.RATE)
                for i in range(self.CHUNK):
                    if self.beep_left > 0:
                        samples.append(int(12000 * math.sin(2 * math.pi * 1000 * i / self.RATE)))
                        self.beep_left -= 1
                    else:
                        samples.append(0)
                due = self.start + self.written / self.RATE
                if beginning: self.beeps.append(max(due, time.monotonic()))
            os.write(self.fd, struct.pack('<%dh' % self.CHUNK, *samples))
            self.written += self.CHUNK
            ahead = self.start + self.written / self.RATE - time.monotonic()
            if ahead > 0.02: time.sleep(ahead - 0.02)

# ---- the screen ----------------------------------------------------------------------------------
def geometry(wid):
    info = sh('xwininfo', '-id', str(wid))
    get = lambda key: int(info.split(key)[1].split()[0])
    return get('Absolute upper-left X:'), get('Absolute upper-left Y:'), get('Width:'), get('Height:')

def shot(name, rect=None):
    path = os.path.join(SHOTS, name + '.png')
    args = ['ffmpeg', '-loglevel', 'error', '-y', '-f', 'x11grab']
    if rect:
        x, y, w, h = rect
        args += ['-video_size', '%dx%d' % (w, h), '-i', '%s+%d,%d' % (os.environ['DISPLAY'], x, y)]
    else:
        args += ['-i', os.environ['DISPLAY']]
    subprocess.run(args + ['-frames:v', '1', path], check=True)
    return path

def pixels(path):
    """The picture as (width, height, rgb bytes)."""
    w, h = [int(v) for v in sh('ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                                'stream=width,height', '-of', 'csv=p=0', path).strip().split(',')]
    raw = subprocess.run(['ffmpeg', '-loglevel', 'error', '-i', path, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                         capture_output=True, check=True).stdout
    return w, h, raw

def count_near(path, color, tolerance=40, rect=None):
    w, h, raw = pixels(path)
    x0, y0, x1, y1 = rect if rect else (0, 0, w, h)
    n = 0
    for y in range(max(0, y0), min(h, y1)):
        row = y * w * 3
        for x in range(max(0, x0), min(w, x1)):
            r, g, b = raw[row + 3 * x: row + 3 * x + 3]
            if abs(r - color[0]) < tolerance and abs(g - color[1]) < tolerance and abs(b - color[2]) < tolerance:
                n += 1
    return n

def window(name, timeout=20):
    out = sh('timeout', str(timeout), 'xdotool', 'search', '--sync', '--onlyvisible', '--name', name)
    ids = out.split()
    return int(ids[0]) if ids else None

# ---- AT-SPI ----------------------------------------------------------------------------------------
def atspi_app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a and a.get_name() == 'vorlane': return a
    return None

def walk(node, out):
    try:
        out.append((node.get_role_name(), node.get_name(), node))
    except Exception:
        return out
    for i in range(node.get_child_count()):
        c = node.get_child_at_index(i)
        if c: walk(c, out)
    return out

def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)

def showing_names():
    app = atspi_app()
    return [(role, name) for role, name, node in walk(app, []) if showing(node)] if app else []

def press(name, role=None):
    """Does the first showing element's own action (a button's press); False when there is none."""
    app = atspi_app()
    if not app: return False
    for r, n, node in walk(app, []):
        if n == name and showing(node) and (role is None or r == role):
            try:
                Atspi.Action.do_action(node, 0)
                return True
            except Exception:
                return False
    return False

def tray_icon():
    """The program's icon docked in jwm's tray (a strip along the foot of the screen): (window id, x,
    y, w, h) of a small window of the program's class there, or None."""
    tree = sh('xwininfo', '-root', '-tree')
    for line in tree.splitlines():
        line = line.strip()
        if not line.startswith('0x') or 'vorlane' not in line.lower(): continue
        wid = int(line.split()[0], 16)
        try:
            x, y, w, h = geometry(wid)
        except Exception:
            continue
        if 8 <= w <= 64 and 8 <= h <= 64 and (y >= 1080 - 48 or y <= 48):
            return wid, x, y, w, h
    return None

# ==================================================================================================
# (1) The program starts; the studio window appears.
pactl = sh('pactl', 'set-default-source', 'pipemic')
mic = PipeMicrophone(os.environ['VORLANE_TEST_MIC_FIFO'])
log = open(os.path.join(SHOTS, 'program.log'), 'w')
program = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
children.append(program)
studio = window('^Tessary$')
if not studio: fail('(1) the studio window "Tessary" appears')
time.sleep(1.5)
xdotool('windowmove', studio, 0, 40)
xdotool('windowsize', studio, 1280, 820)
time.sleep(0.8)
check(True, '(1) the studio window appears')
shot('01-studio')

# The tray: jwm docks the icon (its window is a child of the tray, near the top of the screen).
icon = None
for _ in range(50):
    icon = tray_icon()
    if icon: break
    time.sleep(0.1)
check(icon is not None, 'the tray icon is docked in jwm\'s tray (xwininfo -tree)')
if icon:
    _, ix, iy, iw, ih = icon
    idle_icon = shot('01-tray-idle', (ix, iy, iw, ih))
    check(count_near(idle_icon, (0xFF, 0x3B, 0x30)) == 0, 'the idle tray icon has no red')

# (2) gtk3-demo at a known place.
demo = subprocess.Popen(['gtk3-demo'], env=dict(os.environ, GTK_A11Y='atspi'), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
children.append(demo)
demo_ids = sh('timeout', '30', 'xdotool', 'search', '--sync', '--onlyvisible', '--pid', str(demo.pid)).split()
demo_window = int(demo_ids[0]) if demo_ids else None
if not demo_window: fail('(2) gtk3-demo appears')
time.sleep(1.0)
xdotool('windowmove', demo_window, 700, 200)
xdotool('windowsize', demo_window, 800, 600)
time.sleep(1.0)
dx, dy, dw, dh = geometry(demo_window)
check((dx, dy) != (0, 0), '(2) gtk3-demo placed at %d,%d %dx%d' % (dx, dy, dw, dh))
shot('02-gtk3-demo')

# (3) Ctrl+Shift+2 opens the capture flow; in its set-up: zoom "Automatic", the microphone on (the
# pipe microphone is the desktop's default source); Return starts the countdown.
xdotool('mousemove', dx + dw // 2, dy + dh // 2)   # the display under the pointer is recorded
xdotool('key', '--clearmodifiers', 'ctrl+shift+2')
setup_up = False
for _ in range(50):
    if any(name == 'Automatic' for role, name in showing_names()):
        setup_up = True
        break
    time.sleep(0.2)
check(setup_up, '(3) the capture set-up is on screen (AT-SPI)')
check(press('Automatic'), '(3) zoom "Automatic" chosen')
time.sleep(0.5)
names = showing_names()
check(any(role == 'combo box' and name == 'Microphone' for role, name in names), '(3) the microphone picker is there')
shot('03-setup')
xdotool('key', 'Return')
time.sleep(0.7)
shot('03-countdown')

# The take runs once the tray icon turns red (the countdown is 3 s).
recording_icon = None
deadline = time.monotonic() + 10
while time.monotonic() < deadline:
    icon = tray_icon() or icon
    if icon:
        _, ix, iy, iw, ih = icon
        recording_icon = shot('04-tray-recording', (ix, iy, iw, ih))
        if count_near(recording_icon, (0xFF, 0x3B, 0x30)) > 10: break
    time.sleep(0.2)
check(recording_icon is not None and count_near(recording_icon, (0xFF, 0x3B, 0x30)) > 10,
      '(3) the take started: the tray icon shows the red recording symbol')
take_started = time.monotonic()

# (4) About 5 s: three clicks at known points of gtk3-demo, a typed word, beeps at known times.
points = [(dx + 120, dy + 120), (dx + 200, dy + 300), (dx + 420, dy + 200)]
clicks = []
beeps = []
time.sleep(0.5)
beeps.append(mic.beep())
for px, py in points:
    xdotool('mousemove', px, py)
    time.sleep(0.3)
    before = time.time()
    xdotool('click', 1)
    clicks.append((before, time.time()))
    time.sleep(0.6)
beeps.append(mic.beep())
typed = (time.time(), None)
xdotool('type', '--delay', '120', 'hello')
typed = (typed[0], time.time())
time.sleep(0.6)
beeps.append(mic.beep())
time.sleep(0.8)
shot('04-during-take')

# (5) A click on the tray icon opens the panel, which reads "Recording" over AT-SPI.
if icon:
    _, ix, iy, iw, ih = icon
    xdotool('mousemove', ix + iw // 2, iy + ih // 2)
    xdotool('click', 1)
    time.sleep(1.0)
    names = showing_names()
    check(('label', 'Recording') in names, '(5) the tray panel reads "Recording" (AT-SPI)')
    panel = window('^Tessary$', 1)
    panel_shot = shot('05-tray-panel')
    check(count_near(panel_shot, (0xFF, 0x3B, 0x30), rect=(ix - 340, iy - 700, ix + 340, iy - 2) if iy > 540 else (ix - 340, iy + ih + 2, ix + 340, iy + ih + 700)) > 10,
          '(5) the panel beside the icon shows the red record symbol')
    xdotool('key', 'Escape')
    time.sleep(0.4)
take_length = time.monotonic() - take_started

# (6) Ctrl+Shift+2 stops; the editor opens.
xdotool('key', '--clearmodifiers', 'ctrl+shift+2')
stopped = time.monotonic()
editor_up = False
for _ in range(150):
    names = showing_names()
    if any(name in ('Auto zoom', 'Export') for role, name in names):
        editor_up = True
        break
    time.sleep(0.2)
time.sleep(1.0)
shot('06-editor')
check(editor_up, '(6) the editor opens after the stop')

# (7) The generator popover: Generate All; its result line reads counts.
generated = press('Generate All Segments')
time.sleep(3.0)
names = showing_names()
result = [name for role, name in names if name and any(ch.isdigit() for ch in name) and 'zoom' in name.lower()]
shot('07-generated')
check(generated and bool(result), '(7) Generate All; the result line reads counts: %s' % result[:2])

# (8) Edits: the Black background swatch.
black = press('Black')
time.sleep(0.8)
shot('08-edits')
check(black, '(8) the Black swatch is chosen')

# (9) Ctrl+S saves the project.
xdotool('windowactivate', '--sync', studio)
xdotool('key', '--clearmodifiers', 'ctrl+s')
time.sleep(2.0)
shot('09-saved')

# (10) Ctrl+Q ends the program with status 0.
xdotool('key', '--clearmodifiers', 'ctrl+q')
try:
    status = program.wait(20)
except subprocess.TimeoutExpired:
    shot('10-not-quit')
    status = None
check(status == 0, '(10) Ctrl+Q ends the program with status 0 (status %s)' % status)
mic.stop = True

# ---- the files the take left ---------------------------------------------------------------------
takes = home + '/videos/quillmere'
packages = []
for root, dirs, files in os.walk(home):
    for d in dirs:
        if d.endswith('.vorlane'): packages.append(os.path.join(root, d))
check(len(packages) == 1, 'one .vorlane package was made: %s' % packages)
if packages:
    package = packages[0]
    project_file = os.path.join(package, 'project.json')
    check(os.path.isfile(project_file), 'the package holds project.json')
    project = json.load(open(project_file)) if os.path.isfile(project_file) else {}
    def stream(name):
        """The records of one event stream the package lists (a JSON array or one object a line)."""
        relative = (project.get('interop') or {}).get('streams', {}).get(name)
        if not relative:
            for root, dirs, files in os.walk(package):
                for f in files:
                    if name.lower() in f.lower(): relative = os.path.relpath(os.path.join(root, f), package)
        if not relative or not os.path.isfile(os.path.join(package, relative)): return None
        text = open(os.path.join(package, relative)).read()
        try:
            data = json.loads(text)
            return data if isinstance(data, list) else data.get('events', [])
        except ValueError:
            return [json.loads(line) for line in text.splitlines() if line.strip()]
    presses = [r for r in (stream('mouseClicks') or []) if r.get('type') == 'mouseDown']
    # The three clicks in gtk3-demo, then the click on the tray icon.
    check(len(presses) == len(points) + 1, 'the clicks stream holds the %d clicks and the tray\'s: %d' % (len(points), len(presses)))
    for (px, py), (before, after), record in zip(points, clicks, presses):
        x, y = record.get('x', -99), record.get('y', -99)
        when = record.get('unixTimeMs', 0) / 1000.0
        check(abs(x - px) <= 2 and abs(y - py) <= 2, 'click at %d,%d recorded at %.1f,%.1f' % (px, py, x, y))
        check(before - 0.05 <= when <= after + 0.05, 'click time within 50 ms of the xdotool call')
    keys = [r for r in (stream('keystrokes') or []) if r.get('type') == 'keyDown']
    word = ''.join(r.get('character') or '' for r in keys)
    check('hello' in word, 'the keystrokes stream holds the typed word: %r' % word)
    in_time = [r for r in keys if typed[0] - 0.05 <= r.get('unixTimeMs', 0) / 1000.0 <= typed[1] + 0.05]
    check(len(in_time) >= 5, 'the typed keys fall in the typing\'s time')

    # The microphone's file: each beep's onset lies as far after the first as it was written (± one
    # frame at 60 fps).
    audio = [os.path.join(r, f) for r, d, fs in os.walk(package) for f in fs
             if 'mic' in f.lower() and os.path.splitext(f)[1] in ('.m4a', '.wav', '.caf', '.aac', '.mka', '.opus', '.flac')]
    check(bool(audio), 'the package holds the microphone\'s file: %s' % audio)
    if audio:
        raw = subprocess.run(['ffmpeg', '-loglevel', 'error', '-i', audio[0], '-ac', '1', '-ar', '48000', '-f', 's16le', '-'],
                             capture_output=True).stdout
        samples = struct.unpack('<%dh' % (len(raw) // 2), raw[:len(raw) // 2 * 2])
        onsets, quiet = [], 48000
        for i, v in enumerate(samples):
            if abs(v) > 3000:
                if quiet >= int(0.3 * 48000): onsets.append(i / 48000.0)
                quiet = 0
            else:
                quiet += 1
        check(len(onsets) == len(beeps), 'the microphone file holds the %d beeps: %s' % (len(beeps), onsets))
        if len(onsets) == len(beeps):
            for k in range(1, len(beeps)):
                written, heard = beeps[k] - beeps[0], onsets[k] - onsets[0]
                check(abs(written - heard) <= 1 / 60.0, 'beep %d at +%.3f s, heard at +%.3f s' % (k, written, heard))
recovery = home + '/data'
leftovers = [os.path.join(r, f) for r, d, fs in os.walk(home) for f in fs if 'recovery' in r.lower()]
check(not leftovers, 'the recovery folder is empty: %s' % leftovers[:3])
finish()
