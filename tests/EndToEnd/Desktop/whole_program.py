#!/usr/bin/env python3
# The whole program on the test desktop (scripts/test-services.sh: Xvfb + jwm with its tray, AT-SPI,
# PulseAudio with the pipe microphone), as a user meets it. Runs, chosen by the third argument:
#   take          start; a take of gtk3-demo started with the hot key, with clicks, typing and
#                 microphone beeps; the tray panel read over AT-SPI while it runs; the stop into the
#                 editor; Generate All; the Black background; a 2 s cut; save; export to MP4; quit.
#                 The package and the exported file are then checked against what was done.
#   double-stop   the recording bar's Stop clicked twice: one project, and the program still quits.
#   countdown     the hot key during the countdown cancels: no take, no file.
#   recovery      SIGKILL after an edit; the restarted program offers the draft; Restore brings the
#                 edit back unsaved.
#   hot-key-takes takes one after another in one session, each started and stopped with the hot key,
#                 the stop at a different moment after the take began (at once, up to 2 s): each
#                 stop opens the editor on a project of its own, and the program quits with status 0.
#                 VORLANE_HOT_KEY_TAKES takes (default 4); many of them under a sanitizer build look
#                 for a fault of a rare moment.
# Every step keeps a screenshot in the given folder. Waits poll; fixed pauses only where a thing must
# not happen or the desktop needs a moment after xdotool's input.
# Usage: whole_program.py <vorlane program> <folder for screenshots> <run>
import json, os, re, shutil, signal, struct, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
from screen_settle import settle
from program_check import ProgramCheck, count, near, pointer_to, sh, time_factor, type_path

import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib

PROGRAM, SHOTS, RUN = sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else 'take'
SKIP = 77
SHOTS = os.path.join(SHOTS, RUN)
shutil.rmtree(SHOTS, ignore_errors=True)
os.makedirs(SHOTS)
if not os.environ.get('DISPLAY') or not os.environ.get('VORLANE_TEST_MIC_FIFO'):
    print('needs the test desktop (scripts/test-services.sh)')
    sys.exit(SKIP)
for tool in ('xdotool', 'gtk3-demo', 'ffmpeg', 'ffprobe', 'xwininfo', 'pactl', 'parec'):
    if not shutil.which(tool):
        print('missing %s' % tool)
        sys.exit(SKIP)

run = ProgramCheck(SHOTS)
check, failures, children = run.check, run.failures, run.children

def fail(what):
    check(False, what)
    finish()

def xdotool(*args):
    return sh('xdotool', *args)

def poll(seconds, probe, every=0.2):
    """probe()'s first true answer within the time, else its last answer."""
    end = time.monotonic() + seconds
    while True:
        answer = probe()
        if answer or time.monotonic() > end: return answer
        time.sleep(every)

# ---- the private user the program runs as ---------------------------------------------------------
home = tempfile.mkdtemp(prefix='vorlane-e2e-')
env = dict(os.environ)
env.update(HOME=home, XDG_CONFIG_HOME=home + '/config', XDG_DATA_HOME=home + '/data',
           XDG_CACHE_HOME=home + '/cache', XDG_VIDEOS_DIR=home + '/videos', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
           QT_QPA_PLATFORM='xcb')
os.makedirs(home + '/config/Vorlane')
with open(home + '/config/Vorlane/Vorlane.conf', 'w') as f:
    f.write('[General]\nisMicrophoneEnabled=%s\nisSystemAudioEnabled=false\n' % ('true' if RUN == 'take' else 'false'))
recovery_folder = home + '/data/quillmere/Recovery'
run.remove_at_end(home, keep_on_failure=True)

previous_source = subprocess.run(['pactl', 'get-default-source'], capture_output=True, text=True).stdout.strip()

def finish():
    # The sound server is shared with the other tests: its default input goes back as it was.
    if previous_source: subprocess.run(['pactl', 'set-default-source', previous_source])
    run.finish()

# ---- the pipe microphone --------------------------------------------------------------------------
class PipeMicrophone:
    """Silence in real time with 60 ms tones of 1 kHz on request, like a microphone: a reader keeps the
    pipe source running, so what is written is heard at once, and a write never blocks (a chunk the
    pipe cannot take is lost, as a microphone's sound is when nobody listens)."""
    RATE = 48000
    CHUNK = 480   # 10 ms
    TONE = int(0.06 * RATE)
    def __init__(self, fifo):
        self.reader = subprocess.Popen(['parec', '-d', 'pipemic', '--raw'], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        children.append(self.reader)
        self.fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        self.lock = threading.Lock()
        self.requested = False
        self.started = None
        self.stop = False
        threading.Thread(target=self.pump, daemon=True).start()
    def beep(self):
        """The monotonic time the tone's first sample went into the pipe."""
        with self.lock:
            self.started, self.requested = None, True
        return poll(2, lambda: self.started, 0.002)
    def pump(self):
        import math
        tone = struct.pack('<%dh' % self.TONE, *[int(12000 * math.sin(2 * math.pi * 1000 * i / self.RATE))
                                                 for i in range(self.TONE)])
        silence = bytes(2 * self.CHUNK)
        pending = b''
        due = time.monotonic()
        while not self.stop:
            with self.lock:
                requested, self.requested = self.requested, False
            chunk = silence
            if requested: pending = tone
            if pending:
                chunk = (pending + silence)[:2 * self.CHUNK]
                pending = pending[2 * self.CHUNK:]
            try:
                os.write(self.fd, chunk)
            except BlockingIOError:
                pass
            if requested:
                with self.lock: self.started = time.monotonic()
            due += self.CHUNK / self.RATE
            ahead = due - time.monotonic()
            if ahead > 0: time.sleep(ahead)
            elif ahead < -0.2: due = time.monotonic()   # the test process was held up: carry on from now

# ---- the screen ----------------------------------------------------------------------------------
def geometry(wid):
    info = sh('xwininfo', '-id', wid)
    get = lambda key: int(info.split(key)[1].split()[0])
    return get('Absolute upper-left X:'), get('Absolute upper-left Y:'), get('Width:'), get('Height:')

def grab(rect=None, path=None):
    """The screen or a rectangle of it as (width, height, rgb bytes); kept as PNG too when given a path."""
    args = ['ffmpeg', '-loglevel', 'error', '-y', '-f', 'x11grab']
    if rect:
        x, y, w, h = rect
        args += ['-video_size', '%dx%d' % (w, h), '-i', '%s+%d,%d' % (os.environ['DISPLAY'], x, y)]
    else:
        w, h = 1920, 1080
        args += ['-i', os.environ['DISPLAY']]
    args += ['-frames:v', '1']
    if path:
        subprocess.run(args + [path], check=True)
        return pixels(path)
    raw = subprocess.run(args + ['-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], capture_output=True, check=True).stdout
    return w, h, raw

def shot(name, rect=None):
    return grab(rect, os.path.join(SHOTS, name + '.png'))

def pixels(path, seek=None, scale=None):
    """A picture or a movie's frame at `seek` s as (width, height, rgb bytes)."""
    args = ['ffmpeg', '-loglevel', 'error']
    if seek is not None: args += ['-ss', '%.3f' % seek]
    args += ['-i', path, '-frames:v', '1']
    if scale: args += ['-vf', 'scale=%d:%d' % scale]
    args += ['-f', 'image2pipe', '-c:v', 'ppm', '-']
    data = subprocess.run(args, capture_output=True, check=True).stdout
    magic, size, depth, raw = data.split(b'\n', 3)
    w, h = map(int, size.split())
    return w, h, raw


RED = near((0xFF, 0x3B, 0x30))

def window(name, timeout=20):
    ids = sh('timeout', timeout, 'xdotool', 'search', '--sync', '--onlyvisible', '--name', name).split()
    return ids[0] if ids else None

def click_at(x, y, button=1):
    pointer_to(x, y)
    xdotool('click', button)

def key(*keys):
    xdotool('key', '--clearmodifiers', *keys)

def tray_icon():
    """The program's icon docked in jwm's tray (the strip along the foot of the screen): (x, y, w, h)."""
    for line in sh('xwininfo', '-root', '-tree').splitlines():
        line = line.strip()
        if not line.startswith('0x') or 'vorlane' not in line.lower(): continue
        try:
            x, y, w, h = geometry(line.split()[0])
        except Exception:
            continue
        if 8 <= w <= 64 and 8 <= h <= 64 and y >= 1080 - 48:
            return x, y, w, h
    return None

# ---- AT-SPI ----------------------------------------------------------------------------------------
program_pid = None   # the running program's, set as it starts

def atspi_app():
    """The running program on the accessibility bus. The desktop's list of applications follows the
    bus's events, which need the main loop to reach this process (a restarted program is new there)."""
    context = GLib.MainContext.default()
    while context.iteration(False): pass
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        try:
            if a and a.get_name() == 'vorlane' and (program_pid is None or a.get_process_id() == program_pid): return a
        except Exception:
            pass
    return None

def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return False

def elements(node=None):
    """(role, name, node) of every showing element under the node (the program by default), in order."""
    out = []
    def walk(n):
        try:
            role, name = n.get_role_name(), n.get_name() or ''
        except Exception:
            return
        if role != 'application' and not showing(n): return
        out.append((role, name, n))
        for i in range(n.get_child_count()):
            c = n.get_child_at_index(i)
            if c: walk(c)
    node = node or atspi_app()
    if node: walk(node)
    return out

def find(name, role=None, last=False):
    found = [n for r, nm, n in elements() if (nm == name if isinstance(name, str) else name.match(nm))
             and (role is None or r == role)]
    return (found[-1] if last else found[0]) if found else None

def wait_for(name, role=None, seconds=30, last=False):
    return poll(seconds, lambda: find(name, role, last), 0.3)

def extents(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height

def click(node):
    x, y, w, h = extents(node)
    click_at(x + w // 2, y + h // 2)

def is_checked(node):
    states = node.get_state_set()
    return states.contains(Atspi.StateType.CHECKED) or states.contains(Atspi.StateType.PRESSED)

class Popups:
    """Qt keeps popup windows (the tray panel, the generator pop-over) out of the program's children:
    they are followed through the events their elements send while they come on screen."""
    def __init__(self):
        self.sources = []
        self.listener = Atspi.EventListener.new(lambda event: self.sources.append(event.source))
        for kind in ('object:state-changed:showing', 'object:property-change:accessible-name', 'window:activate',
                     'object:children-changed'):
            self.listener.register(kind)
    def close(self):
        for kind in ('object:state-changed:showing', 'object:property-change:accessible-name', 'window:activate',
                     'object:children-changed'):
            self.listener.deregister(kind)
    def wait(self, matches, seconds):
        """The first element, among the events' sources and what lies under them, that matches(role, name)."""
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.iteration(False): pass
            while self.sources:
                source = self.sources.pop(0)
                for role, name, node in elements(source):
                    if matches(role, name): return node
            time.sleep(0.05)
        return None

# ---- the program ---------------------------------------------------------------------------------
def start_program(tag, *args):
    log = run.program_log(os.path.join(SHOTS, 'program-%s.log' % tag))
    program = subprocess.Popen([PROGRAM, *args], env=env, stdout=log, stderr=subprocess.STDOUT)
    children.append(program)
    global program_pid
    program_pid = program.pid
    studio = window('^Tessary$', 60)
    if not studio: fail('the studio window "Tessary" appears')
    # Placed where nothing of the take's area is hidden by it.
    xdotool('windowmove', '--sync', studio, 0, 40)
    xdotool('windowsize', '--sync', studio, 1280, 820)
    if not poll(60, atspi_app): fail('the program is on the accessibility bus')
    return program, studio

def quit_program(program, how='ctrl+q'):
    if how == 'ctrl+q':
        key('ctrl+q')
    else:
        program.send_signal(signal.SIGTERM)
    try:
        return program.wait(30 * time_factor())
    except subprocess.TimeoutExpired:
        shot('not-quit')
        return None

def packages():
    return sorted(os.path.join(r, d) for r, ds, fs in os.walk(home + '/videos') for d in ds if d.endswith('.vorlane'))

def take_files():
    """The takes' own files beside the packages (a project copies them into its package)."""
    return [os.path.join(r, f) for r, ds, fs in os.walk(home + '/videos') for f in fs if '.vorlane' not in r]

def countdown_disc():
    """The countdown's dark disc in the middle of the screen (the screen under the pointer)."""
    return count(grab((900, 480, 120, 90)), near((0x3C, 0x3C, 0x3C), 12)) > 2000

def open_setup(microphone=None):
    """The hot key opens the capture flow; its set-up gets zoom "Automatic" and, when named, the
    microphone whose picker row starts with that text."""
    key('ctrl+shift+2')
    automatic = wait_for('Automatic', 'check box', 30)
    if not check(automatic is not None, 'the hot key opens the capture set-up (AT-SPI)'):
        shot('no-setup')
        return False
    click(automatic)
    check(poll(5, lambda: is_checked(find('Automatic', 'check box'))), 'zoom "Automatic" is chosen')
    if microphone:
        # The set-up's microphone picker: the combo box after the "Microphone" heading; AT-SPI names
        # a combo box by the row it shows.
        def picker():
            seen = False
            for role, name, node in elements():
                if role == 'label' and name == 'Microphone': seen = True
                elif seen and role == 'combo box': return node
            return None
        combo = picker()
        if check(combo is not None, 'the set-up has a microphone picker'):
            click(combo)
            time.sleep(0.5)   # the list opens
            xdotool('type', '--delay', 60, microphone)
            key('Return')
            chosen = poll(5, lambda: (picker() and picker().get_name() or '').startswith(microphone) and picker().get_name())
            check(bool(chosen), 'the microphone picker shows the pipe microphone: %s' % (chosen or picker().get_name()))
    return True

def wait_recording(icon, seconds=20):
    """Polls the tray icon until it shows the red recording symbol; the monotonic time it did."""
    # Each grab starts the ffmpeg program, which takes a second or more on a busy machine: the time
    # is when the red was seen, not when the icon turned.
    def red():
        return count(grab(icon), RED) > 10 and time.monotonic()
    return poll(seconds, red, 0.1)

def wait_editor(seconds=120):
    return wait_for('Auto zoom', 'push button', seconds)

def a_take(icon, shot_prefix):
    """A short take of the screen without microphone: hot key, set-up, Return, countdown; the time the
    tray icon turned red."""
    if not open_setup(): return None
    key('Return')
    started = wait_recording(icon)
    shot(shot_prefix + '-recording')
    if not check(bool(started), 'the take starts after the countdown (the tray icon turns red)'):
        focus = xdotool('getwindowfocus').strip()
        print('     the keyboard focus: %s %s' % (focus, xdotool('getwindowname', focus).strip() if focus else ''))
        print('     the windows on screen:\n' + sh('xwininfo', '-root', '-children'))
        for name in sorted(f for f in os.listdir(SHOTS) if f.startswith('program-')):
            print('     %s so far:\n' % name + open(os.path.join(SHOTS, name), errors='replace').read())
    return started

def docked_icon():
    icon = poll(10, tray_icon, 0.1)
    check(icon is not None, 'the tray icon is docked in jwm\'s tray (xwininfo -tree)')
    if not icon: finish()
    return icon

# ==================================================================================================
def run_take():
    mic = PipeMicrophone(os.environ['VORLANE_TEST_MIC_FIFO'])
    # (1) The program starts; the studio window appears; its icon docks in the tray.
    program, studio = start_program('take')
    check(True, '(1) the studio window appears')
    shot('01-studio')
    icon = docked_icon()
    idle = shot('01-tray-idle', icon)
    check(count(idle, RED) == 0, '(1) the idle tray icon has no red')

    # (2) gtk3-demo at a known place.
    demo = subprocess.Popen(['gtk3-demo'], env=dict(os.environ, GTK_A11Y='atspi'), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    children.append(demo)
    demo_ids = sh('timeout', '30', 'xdotool', 'search', '--sync', '--onlyvisible', '--pid', demo.pid).split()
    if not demo_ids: fail('(2) gtk3-demo appears')
    demo_window = demo_ids[0]
    def placed():
        xdotool('windowmove', '--sync', demo_window, 700, 200)
        xdotool('windowsize', '--sync', demo_window, 800, 600)
        return geometry(demo_window)[2:] == (800, 600) and geometry(demo_window)
    dx, dy, dw, dh = poll(10, placed, 0.5)
    check((dw, dh) == (800, 600), '(2) gtk3-demo placed at %d,%d %dx%d' % (dx, dy, dw, dh))
    shot('02-gtk3-demo')

    # (3) Ctrl+Shift+2 with the pointer over gtk3-demo (the screen under it is recorded); in the set-up
    # zoom "Automatic" and the pipe microphone; Return starts the countdown.
    xdotool('mousemove', dx + dw // 2, dy + dh // 2)
    if not open_setup(microphone='Unix FIFO source'): finish()
    shot('03-setup')
    key('Return')
    returned = time.monotonic()
    countdown = poll(3, countdown_disc, 0.1)
    shot('03-countdown')
    check(bool(countdown), '(3) the countdown shows over gtk3-demo')
    take_started = wait_recording(icon)
    if not check(bool(take_started), '(3) the take started: the tray icon shows the red recording symbol'): finish()
    shot('03-tray-recording', icon)

    # (4) Three clicks at known points of gtk3-demo, a typed word, beeps: the second beep 0.5 s into
    # the 2 s cut made later, the third 2.5 s after it (outside the cut).
    points = [(dx + 120, dy + 120), (dx + 200, dy + 300), (dx + 420, dy + 200)]
    clicks, beeps = [], []
    time.sleep(0.5)
    beeps.append(mic.beep())
    for px, py in points:
        pointer_to(px, py)
        time.sleep(0.3)
        before = time.time()
        xdotool('click', 1)
        clicks.append((before, time.time()))
        time.sleep(0.6)
    beeps.append(mic.beep())
    time.sleep(0.6)
    typed = time.time()
    xdotool('type', '--delay', 120, 'hello')
    typed = (typed, time.time())
    time.sleep(max(0.0, beeps[1] + 2.5 - time.monotonic()))
    beeps.append(mic.beep())
    time.sleep(0.8)
    shot('04-during-take')
    check(all(beeps), '(4) three beeps went into the pipe microphone')

    # (5) A click on the tray icon opens the panel, which reads "Recording" over AT-SPI.
    popups = Popups()
    ix, iy, iw, ih = icon
    click_at(ix + iw // 2, iy + ih // 2)
    status = popups.wait(lambda role, name: role == 'label' and name == 'Recording', 15)
    popups.close()
    check(status is not None, '(5) the tray panel reads "Recording" (AT-SPI)')
    panel = shot('05-tray-panel')
    check(count(panel, RED, (ix - 340, iy - 400, ix + 340, iy - 2)) > 10,
          '(5) the panel above the icon shows the red record symbol')
    key('Escape')
    if status: check(bool(poll(5, lambda: not showing(status))), '(5) Escape closes the panel')

    # (6) Ctrl+Shift+2 stops; the editor opens with zoom blocks.
    key('ctrl+shift+2')
    editor = wait_editor()
    settle()   # the first layout after the editor's widgets appear
    shot('06-editor')
    if not check(editor is not None, '(6) the editor opens after the stop'): finish()
    zoom_row = find('Hide Zoom track', 'push button')
    if zoom_row:
        zx, zy, zw, zh = extents(zoom_row)
        # Zoom blocks are lilac on the track's white; the automatic zoom is made as the editor opens.
        lilac = lambda r, g, b: b > 200 and b - g >= 15 and 150 < r < 235
        band = (zx + zw + 8, zy - 4, 600, zh + 8)
        blocks = poll(120, lambda: count(grab(band), lilac) > 100, 0.5)
        shot('06-editor-zoom-blocks')
        check(blocks, '(6) the zoom track shows the automatic zoom\'s blocks (probe)')

    # (7) The generator pop-over: Generate All; its result line reads counts.
    popups = Popups()
    click(find('Auto zoom', 'push button'))
    button = popups.wait(lambda role, name: role == 'push button' and re.match('^Generate (All Segments|Selected)', name), 15)
    result = None
    if check(button is not None, '(7) the generator pop-over opens with its Generate button'):
        click(button)
        result = popups.wait(lambda role, name: re.match(r'^[0-9]+ smart zoom(, [0-9]+ [a-z ]+)*$|^Failed', name), 180)
    popups.close()
    shot('07-generated')
    line = result.get_name() if result else ''
    check(bool(re.match('^[1-9][0-9]* smart zoom', line)), '(7) Generate All; the result line reads counts: %r' % line)
    key('Escape')

    # (8) Edits: the Black background; a 2 s cut at the playhead, placed 0.5 s before the second beep.
    black = wait_for('Black background', 'push button', 10)
    if check(black is not None, '(8) the Black swatch is there'):
        click(black)
        check(bool(wait_for('Black', 'label', 10)), '(8) the background reads "Black"')
    recording_start_ms = json.load(open(os.path.join(packages()[0], 'recording', 'metadata.json')))['processTimeStartMs']
    cut_at = beeps[1] - recording_start_ms / 1000.0 - 0.5
    print('     Return at %.2f s of the take, the tray icon red at %.2f s' % (
        returned - recording_start_ms / 1000, take_started - recording_start_ms / 1000))
    playhead = place_playhead(cut_at)
    check(playhead is not None and abs(playhead - cut_at) < 0.3,
          '(8) the playhead placed by ruler clicks at %.2f s (wanted %.2f s)' % (playhead or -1, cut_at))
    click(find('Add Segment', 'push button'))
    time.sleep(0.5)   # the menu opens
    key('Up')         # its last row: "Cut"
    key('Return')
    shot('08-edits')

    # (9) Ctrl+S saves; the export sheet writes an MP4 to a typed path.
    package = packages()[0]
    xdotool('windowactivate', '--sync', studio)
    key('ctrl+s')
    def saved():
        try:
            project = json.load(open(os.path.join(package, 'project.json')))
        except Exception:
            return None
        return project if cuts_of(project) and black_background(package) else None
    project = poll(20, saved, 0.3)
    shot('09-saved')
    check(project is not None, '(9) Ctrl+S wrote the cut and the Black background into project.json')
    export = os.path.join(home, 'exports', 'whole program')
    os.makedirs(os.path.dirname(export))
    size = export_mp4(export)
    export += '.mp4'

    # (10) Ctrl+Q ends the program with status 0.
    status = quit_program(program)
    check(status == 0, '(10) Ctrl+Q ends the program with status 0 (status %s)' % status)
    mic.stop = True
    heard = check_package(package, points, clicks, typed, beeps, project)
    if os.path.isfile(export): check_export(export, size, package, project, heard, clicks)
    leftovers = os.listdir(recovery_folder) if os.path.isdir(recovery_folder) else []
    check(not leftovers, 'the recovery folder is empty: %s' % leftovers[:3])

def slider_seconds():
    """The transport's position: its slider's value over its range, times the duration label."""
    slider = find('Playback position', 'slider')
    if not slider: return None
    lo, hi = Atspi.Value.get_minimum_value(slider), Atspi.Value.get_maximum_value(slider)
    return (Atspi.Value.get_current_value(slider) - lo) / (hi - lo) * media_duration()

def media_duration():
    package = packages()[0]
    movie = [os.path.join(r, f) for r, ds, fs in os.walk(package) for f in fs if f.endswith('.mov')][0]
    return float(sh('ffprobe', '-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', movie).strip())

def place_playhead(seconds):
    """Clicks the timeline's ruler where the playhead should go: two clicks measure the ruler's scale
    (read back from the transport's slider), a third places it; the position reached."""
    zoom_row = find('Hide Zoom track', 'push button')
    if not zoom_row: return None
    zx, zy, zw, zh = extents(zoom_row)
    ruler_y = zy - zh // 2 - 14   # the ruler's band over the first track
    left = zx + zw + 60
    marks = []
    for x in (left, left + 300):
        before = slider_seconds()
        click_at(x, ruler_y)
        poll(3, lambda: slider_seconds() != before, 0.1)
        marks.append((x, slider_seconds()))
    (xa, ta), (xb, tb) = marks
    if ta is None or tb is None or tb <= ta: return None
    x = xa + (seconds - ta) * (xb - xa) / (tb - ta)
    before = slider_seconds()
    click_at(round(x), ruler_y)
    poll(3, lambda: slider_seconds() != before, 0.1)
    xdotool('mousemove', zx, zy - 200)   # off the timeline
    return slider_seconds()

def background_of(package):
    try:
        return json.load(open(os.path.join(package, 'project.json')))['renderSettings']['backgroundStyle'].lower()
    except Exception:
        return None

def black_background(package):
    return background_of(package) == 'solid:#000000'

def drafts_there():
    """The recovery drafts' paths, or an empty list."""
    if not os.path.isdir(recovery_folder): return []
    return [os.path.join(recovery_folder, f) for f in os.listdir(recovery_folder) if f.endswith('.json')]

def cuts_of(project):
    """The project's cut ranges [(start, end)] wherever its timeline lists them."""
    found = []
    def walk(v):
        if isinstance(v, dict):
            if v.get('reason') == 'manual' and 'startTime' in v and 'endTime' in v:
                found.append((v['startTime'], v['endTime']))
            for x in v.values(): walk(x)
        elif isinstance(v, list):
            for x in v: walk(x)
    walk(project.get('timeline', {}))
    return found

def export_mp4(path):
    """The toolbar's Export, the sheet's H.264 video, its Export, the path typed into the save dialog;
    the sheet's output size "W×H"."""
    click(find('Export', 'push button'))
    sheet = window('^Export Video$', 20)
    if not check(sheet is not None, '(9) the Export button opens the sheet "Export Video"'): return None
    check(bool(wait_for('H.264', 'combo box', 10)), '(9) the sheet\'s codec is H.264')
    size_line = wait_for(re.compile(r'.* · \d+ × \d+$'), 'combo box', 10)
    size = re.search(r'(\d+) × (\d+)$', size_line.get_name()).groups() if size_line else None
    shot('09-export-sheet')
    click(find('Export', 'push button', last=True))
    dialog = poll(20, lambda: [w for w in sh('xdotool', 'search', '--name', '^Export Video$').split() if w != sheet])
    if not check(bool(dialog), '(9) the save dialog opens'): return size
    xdotool('windowactivate', '--sync', dialog[0])
    check(type_path(path, lambda: [n for r, nm, n in elements() if r == 'text']), '(9) the save dialog holds the path')
    shot('09-save-dialog')
    key('Return')
    done = poll(180, lambda: os.path.isfile(path + '.mp4') and not sh('xdotool', 'search', '--name', '^Export Video$').strip(), 0.5)
    shot('09-exported')
    check(bool(done), '(9) the export wrote "%s.mp4" and its sheet closed' % os.path.basename(path))
    return size

def stream(package, name):
    """The records of the package's event stream file whose name starts with `name`."""
    relative = None
    for root, dirs, files in os.walk(package):
        for f in files:
            if f.lower().startswith(name.lower()): relative = os.path.relpath(os.path.join(root, f), package)
    if not relative: return []
    return json.load(open(os.path.join(package, relative)))

def onsets(path):
    """Where the beeps begin: the sound rises over a level after 0.3 s below it. The level is a
    fifteenth of the tone's: the export's microphone goes through the voice's noise reduction, which
    can take a tone down to an eighth while it settles (digital silence stays under 1 %)."""
    raw = subprocess.run(['ffmpeg', '-loglevel', 'error', '-i', path, '-map', '0:a:0', '-ac', '1', '-ar', '48000',
                          '-f', 's16le', '-'], capture_output=True).stdout
    samples = struct.unpack('<%dh' % (len(raw) // 2), raw[:len(raw) // 2 * 2])
    found, quiet = [], 48000
    for i, v in enumerate(samples):
        if abs(v) > 800:
            if quiet >= int(0.3 * 48000): found.append(i / 48000.0)
            quiet = 0
        else:
            quiet += 1
    return found

def check_package(package, points, clicks, typed, beeps, project):
    check(len(packages()) == 1, 'one .vorlane package was made: %s' % packages())
    check(os.path.isfile(os.path.join(package, 'project.json')), 'the package holds project.json')
    presses = [r for r in stream(package, 'mouseclicks') if r.get('type') == 'mouseDown']
    # The three clicks in gtk3-demo, then the click on the tray icon.
    check(len(presses) == len(points) + 1, 'the clicks stream holds the %d clicks and the tray\'s: %d' % (len(points), len(presses)))
    for (px, py), (before, after), record in zip(points, clicks, presses):
        x, y = record.get('x', -99), record.get('y', -99)
        when = record.get('unixTimeMs', 0) / 1000.0
        check(abs(x - px) <= 2 and abs(y - py) <= 2, 'click at %d,%d recorded at %.1f,%.1f' % (px, py, x, y))
        check(before - 0.05 <= when <= after + 0.05, 'click time within 50 ms of the xdotool call')
    keys = [r for r in stream(package, 'keystrokes') if r.get('type') == 'keyDown']
    word = ''.join(r.get('character') or '' for r in keys)
    check('hello' in word, 'the keystrokes stream holds the typed word: %r' % word)
    in_time = [r for r in keys if typed[0] - 0.05 <= r.get('unixTimeMs', 0) / 1000.0 <= typed[1] + 0.05]
    check(len(in_time) >= 5, 'the typed keys fall in the typing\'s time')

    # The microphone's file: each beep at its time in the take (± one frame at 60 fps).
    start = json.load(open(os.path.join(package, 'recording', 'metadata.json')))['processTimeStartMs'] / 1000.0
    audio = [os.path.join(r, f) for r, d, fs in os.walk(package) for f in fs if f == 'recording_mic.m4a']
    if check(bool(audio), 'the package holds the microphone\'s file'):
        heard = onsets(audio[0])
        written = [b - start for b in beeps]
        print('     beeps written at %s s of the take, heard at %s' % (['%.3f' % w for w in written], ['%.3f' % h for h in heard]))
        if check(len(heard) == len(beeps), 'the microphone file holds the %d beeps' % len(beeps)):
            for k in range(len(beeps)):
                # The pipe microphone has no clock of its own: PulseAudio takes its sound as it arrives,
                # and the writer in this process is late by as much as the busy machine holds it up.
                check(abs(written[k] - heard[k]) <= 0.15, 'beep %d at %.3f s, heard at %.3f s (± 0.15 s)' % (k, written[k], heard[k]))
        return heard
    return []

def check_export(path, size, package, project, beeps, clicks):
    probe = lambda sel, entry: sh('ffprobe', '-v', 'error', '-select_streams', sel, '-show_entries', entry, '-of',
                                  'csv=p=0', path).strip()
    video, audio = probe('v:0', 'stream=codec_name,width,height'), probe('a:0', 'stream=codec_name')
    check(video == 'h264,%s,%s' % tuple(size or ('?', '?')), 'the export\'s video is H.264 at the sheet\'s size: %s' % video)
    check(audio == 'aac', 'the export\'s audio is AAC: %s' % audio)
    num, den = map(int, probe('v:0', 'stream=r_frame_rate').split('/'))
    frame = den / num
    duration = float(sh('ffprobe', '-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', path).strip())
    cuts = cuts_of(project)
    cut_length = sum(e - s for s, e in cuts)
    take = media_duration()
    check(abs(duration - (take - cut_length)) <= frame + 0.001,
          'the export lasts the take less the cut: %.3f s = %.3f - %.3f s ± one frame' % (duration, take, cut_length))

    def exported(t):   # a time of the take on the export's clock; None inside a cut
        for s, e in cuts:
            if s <= t < e: return None
        return t - sum(e - s for s, e in cuts if e <= t)
    # The beeps as the take's microphone file has them, less the cut before each.
    start = json.load(open(os.path.join(package, 'recording', 'metadata.json')))['processTimeStartMs'] / 1000.0
    heard = onsets(path)
    wanted = [exported(b) for b in beeps]
    print('     beeps wanted at %s s of the export, heard at %s' % (wanted, ['%.3f' % h for h in heard]))
    check(len(wanted) == 3 and wanted[1] is None and len(heard) == 2, 'the beep inside the cut is gone, the other two are heard')
    for want, got in zip([w for w in wanted if w is not None], heard):
        check(abs(want - got) <= frame + 0.001, 'a beep lands at %.3f s of the export: %.3f s' % (want, got))

    # The background border is black; at a click inside a zoom the frame shows gtk3-demo larger than
    # the unzoomed first frame (more of the picture is its light window).
    w, h, first = pixels(path, 0.05)
    border = count((w, h, first), near((0, 0, 0), 12), (0, 0, w, 16))
    check(border >= w * 16 * 0.98, 'the background border is black (%d of %d pixels)' % (border, w * 16))
    light = lambda r, g, b: r > 200 and g > 200 and b > 200
    unzoomed = count((w, h, first), light)
    zooms = zoomed_spans(project)
    click_times = [(c[0] + c[1]) / 2 - time.time() + time.monotonic() - start for c in clicks]
    inside = [t for t in click_times if exported(t) is not None and any(s <= t <= e for s, e in zooms)]
    if check(bool(inside), 'a click lies inside a generated zoom: clicks %s, zooms %s' % (
            ['%.2f' % t for t in click_times], ['%.2f-%.2f' % z for z in zooms])):
        zoomed = count(pixels(path, exported(inside[0])), light)
        subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-ss', '%.3f' % exported(inside[0]), '-i', path,
                        '-frames:v', '1', os.path.join(SHOTS, '11-export-at-click.png')])
        subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-ss', '0.05', '-i', path, '-frames:v', '1',
                        os.path.join(SHOTS, '11-export-first-frame.png')])
        check(zoomed > unzoomed * 1.5, 'the frame at a click is zoomed: %d light pixels against %d unzoomed' % (zoomed, unzoomed))

def zoomed_spans(project):
    """The zoom track's spans held at a zoom of 1.5 or more from start to end."""
    spans = []
    for track in project.get('timeline', {}).get('tracks', []):
        data = track.get('data', {})
        if data.get('name') != 'Zoom': continue
        for segment in data.get('segments', []):
            kind = segment.get('kind', {})
            zooms = [kind.get(k, {}).get('zoom', 1) for k in ('startTransform', 'endTransform')]
            if min(zooms) >= 1.5: spans.append((segment['startTime'], segment['endTime']))
    return spans

# ==================================================================================================
def run_double_stop():
    program, studio = start_program('double-stop')
    icon = docked_icon()
    if not a_take(icon, '01'): finish()
    time.sleep(1.0)
    stop = find('Stop recording', 'push button')
    if not check(stop is not None, 'the recording bar has "Stop recording"'): finish()
    x, y, w, h = extents(stop)
    pointer_to(x + w // 2, y + h // 2)
    xdotool('click', '--repeat', 2, '--delay', 80, 1)
    editor = wait_editor()
    time.sleep(2.0)   # a second take or project would come now
    shot('02-editor')
    check(editor is not None, 'the editor opens after the double Stop')
    check(len(packages()) == 1, 'one project was made: %s' % packages())
    movies = [f for f in take_files() if f.endswith('.mov')]
    movies += [os.path.join(r, f) for r, ds, fs in os.walk(home + '/videos') for f in fs if f.endswith('.mov') and '.vorlane' in r]
    check(len(movies) == 2, 'one take was recorded, and copied into the package: %s' % movies)
    status = quit_program(program)
    check(status == 0, 'Ctrl+Q ends the program with status 0 (status %s)' % status)

def run_countdown():
    program, studio = start_program('countdown')
    icon = docked_icon()
    if not open_setup(): finish()
    key('Return')
    # At once when the 3 s countdown shows.
    if not check(bool(poll(3, countdown_disc, 0.05)), 'the countdown shows'): finish()
    key('ctrl+shift+2')
    shot('01-countdown-after-hot-key')
    gone = poll(10, lambda: find('Capture toolbar') is None and find('Recording setup') is None)
    check(bool(gone), 'the hot key during the countdown closes the capture flow')
    time.sleep(4.0)   # past the countdown's end: no take may start
    shot('02-after-countdown')
    check(count(grab(icon), RED) == 0, 'the tray icon never turns red')
    check(not take_files(), 'no take was written: %s' % take_files())
    status = quit_program(program)
    check(status == 0, 'Ctrl+Q ends the program with status 0 (status %s)' % status)

def run_recovery():
    program, studio = start_program('recovery')
    icon = docked_icon()
    if not a_take(icon, '01'): finish()
    time.sleep(1.5)
    key('ctrl+shift+2')
    if not check(wait_editor() is not None, 'the editor opens after the stop'): finish()
    package = packages()[0]
    # The editor writes its draft half a second after an edit and saves the project half a second
    # later, which deletes the draft. The program is stopped (SIGSTOP) as soon as a draft is there;
    # when a busy moment let both timers fire together and the save came first, it runs on and the
    # next colour is tried. Killed while stopped, it has the draft and a project.json without the edit.
    swatches = [('Black', '#000000'), ('White', '#FFFFFF'), ('Deep navy', '#1A1A2E'), ('Soft gray', '#F5F5F5')]
    edited = None
    for name, colour in swatches * 2:
        button = wait_for(name + ' background', 'push button', 10)
        if not check(button is not None, 'the inspector offers "%s background"' % name): finish()
        poll(20, lambda: not drafts_there(), 0.05)
        click(button)
        if not poll(20, drafts_there, 0.005): continue
        program.send_signal(signal.SIGSTOP)
        if background_of(package) != 'solid:' + colour.lower():
            edited = (name, colour)
            break
        program.send_signal(signal.SIGCONT)
    program.send_signal(signal.SIGKILL)
    program.wait(10)
    shot('02-killed')
    if not check(edited is not None, 'a recovery draft was there before the save of the edit'): finish()
    name, colour = edited
    # The draft holds the edit that project.json lacks.
    check(colour.lower() in open(drafts_there()[0]).read().lower(), 'the draft holds the %s background' % name)

    program, studio = start_program('recovery-restart')
    review = wait_for('Review drafts', 'push button', 30)
    shot('03-restarted')
    if not check(review is not None, 'the restarted program offers the draft ("Review drafts")'): finish()
    click(review)
    restore = wait_for('Restore', 'push button', 10)
    shot('04-recovery-sheet')
    if not check(restore is not None, 'the recovery sheet lists the draft with "Restore"'): finish()
    click(restore)
    check(wait_editor(60) is not None, 'Restore opens the editor')
    check(bool(wait_for(name, 'label', 10)), 'the restored edit is back: the background reads "%s"' % name)
    shot('05-restored')
    # Counted as unsaved, the restored edit is written by the editor's next save (its autosave a
    # second later), which deletes the draft; an edit taken as saved would never reach the file.
    check(bool(poll(20, lambda: background_of(package) == 'solid:' + colour.lower())),
          'the restored edit reaches project.json by the next save')
    check(bool(poll(20, lambda: not os.listdir(recovery_folder))), 'the save deleted the draft')
    status = quit_program(program, 'term')
    check(status == 0, 'the program ends with status 0 on SIGTERM (status %s)' % status)

def run_hot_key_takes():
    takes = int(os.environ.get('VORLANE_HOT_KEY_TAKES', '4'))
    program, studio = start_program('hot-key-takes')
    icon = docked_icon()
    for n in range(1, takes + 1):
        if not a_take(icon, '%02d' % n): break
        time.sleep((0.0, 0.3, 1.0, 2.0)[n % 4])
        key('ctrl+shift+2')
        made = poll(60 * time_factor(), lambda: len(packages()) >= n or program.poll() is not None)
        editor = made and program.poll() is None and wait_editor()
        shot('%02d-editor' % n)
        if not check(bool(editor) and len(packages()) == n and program.poll() is None,
                     'take %d: the hot key stopped it into the editor on project %d (%d packages, the program %s)' %
                     (n, n, len(packages()), 'running' if program.poll() is None else 'ended with %s' % program.poll())):
            break
    if program.poll() is None:
        status = quit_program(program)
        check(status == 0, 'Ctrl+Q ends the program with status 0 (status %s)' % status)

sh('pactl', 'set-default-source', 'pipemic')
{'take': run_take, 'double-stop': run_double_stop, 'countdown': run_countdown, 'recovery': run_recovery,
 'hot-key-takes': run_hot_key_takes}[RUN]()
finish()
