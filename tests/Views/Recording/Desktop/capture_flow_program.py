#!/usr/bin/env python3
# The capture flow in the running program on the test desktop (scripts/test-services.sh: Xvfb + jwm,
# AT-SPI, PulseAudio with the pipe microphone), judged by screenshots, the package and the export.
# Runs, chosen by the third argument:
#   window-take   a take of gtk3-demo's window, placed off the screen's middle (higher than centred):
#                 chosen in window mode, three clicks on its list, a rest on the last item and one
#                 lower on the list; stop, black background, export. Every click is stored within 2 px of
#                 where xdotool clicked it in the window, and the exported frames draw the pointer
#                 on the clicked item.
#   setup-panel   whole-screen mode with a compositing manager: the set-up panel lies above the
#                 round record button in the middle of the screen, also with its microphone list open.
# Usage: capture_flow_program.py <vorlane program> <folder for screenshots> <run>
import json, os, re, shutil, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'support'))
from program_check import ProgramCheck, count, near, pointer_to, sh, time_factor, type_path

import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib

PROGRAM, SHOTS, RUN = sys.argv[1], sys.argv[2], sys.argv[3]
SKIP = 77
SHOTS = os.path.join(SHOTS, RUN)
shutil.rmtree(SHOTS, ignore_errors=True)
os.makedirs(SHOTS)
if not os.environ.get('DISPLAY'):
    print('needs the test desktop (scripts/test-services.sh)')
    sys.exit(SKIP)
for tool in ('xdotool', 'gtk3-demo', 'xcompmgr', 'ffmpeg', 'ffprobe', 'xwininfo'):
    if not shutil.which(tool):
        print('missing %s' % tool)
        sys.exit(SKIP)

run = ProgramCheck(SHOTS)
check, fail, finish = run.check, run.fail, run.finish
failures, children = run.failures, run.children

def poll(seconds, probe, every=0.2):
    """probe()'s first true answer within the time, else its last answer."""
    end = time.monotonic() + seconds
    while True:
        answer = probe()
        if answer or time.monotonic() > end: return answer
        time.sleep(every)

# ---- the screen ----------------------------------------------------------------------------------
def geometry(wid):
    info = sh('xwininfo', '-id', wid)
    get = lambda key: int(info.split(key)[1].split()[0])
    return get('Absolute upper-left X:'), get('Absolute upper-left Y:'), get('Width:'), get('Height:')

def pixels(path, seek=None):
    """A picture, or a movie's frame at `seek` s, as (width, height, rgb bytes)."""
    args = ['ffmpeg', '-loglevel', 'error']
    if seek is not None: args += ['-ss', '%.3f' % seek]
    args += ['-i', path, '-frames:v', '1', '-f', 'image2pipe', '-c:v', 'ppm', '-']
    data = subprocess.run(args, capture_output=True, check=True).stdout
    magic, size, depth, raw = data.split(b'\n', 3)
    w, h = map(int, size.split())
    return w, h, raw

def shot(name):
    path = os.path.join(SHOTS, name + '.png')
    subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-f', 'x11grab', '-video_size', '1920x1080', '-i',
                    os.environ['DISPLAY'], '-frames:v', '1', path], check=True)
    return pixels(path)


RECORD_RED = near((255, 59, 48), 45)

def click_at(x, y):
    pointer_to(x, y)
    time.sleep(0.25)
    sh('xdotool', 'click', 1)

# ---- AT-SPI --------------------------------------------------------------------------------------
program_pid = None

def atspi_app():
    context = GLib.MainContext.default()
    while context.iteration(False): pass
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        try:
            if a and a.get_name() == 'vorlane' and a.get_process_id() == program_pid: return a
        except Exception:
            pass
    return None

def elements(node=None):
    """(role, name, node) of every showing element under the node (the program by default), in order."""
    out = []
    def walk(n):
        try:
            role, name = n.get_role_name(), n.get_name() or ''
            if role != 'application' and not n.get_state_set().contains(Atspi.StateType.SHOWING): return
        except Exception:
            return
        out.append((role, name, n))
        for i in range(n.get_child_count()):
            c = n.get_child_at_index(i)
            if c: walk(c)
    node = node or atspi_app()
    if node: walk(node)
    return out

def find(name, role=None, inside=None, last=False):
    scope = None
    if inside:
        holders = [n for r, nm, n in elements() if nm == inside and r in ('frame', 'window', 'dialog', 'filler')]
        if not holders: return None
        scope = holders[0]
    found = [n for r, nm, n in elements(scope) if nm == name and (role is None or r == role)]
    return (found[-1] if last else found[0]) if found else None

def wait_for(name, role=None, seconds=30, inside=None, last=False):
    return poll(seconds, lambda: find(name, role, inside, last), 0.3)

def extents(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height

def click(node):
    x, y, w, h = extents(node)
    click_at(x + w // 2, y + h // 2)

# ---- the program and gtk3-demo ---------------------------------------------------------------------
home = tempfile.mkdtemp(prefix='vorlane-capture-flow-')
run.remove_at_end(home, keep_on_failure=True)
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + '/config', XDG_DATA_HOME=home + '/data',
           XDG_CACHE_HOME=home + '/cache', XDG_VIDEOS_DIR=home + '/videos', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
           QT_QPA_PLATFORM='xcb')
os.makedirs(home + '/config/Vorlane')
with open(home + '/config/Vorlane/Vorlane.conf', 'w') as f:
    microphone = 'true\nselectedMicrophoneDeviceID=pipemic' if RUN == 'setup-panel' else 'false'
    f.write('[General]\nisMicrophoneEnabled=%s\nisSystemAudioEnabled=false\n' % microphone)

def start_program():
    global program_pid
    log = run.program_log(os.path.join(SHOTS, 'program.log'))
    program = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
    children.append(program)
    program_pid = program.pid
    studio = sh('timeout', '60', 'xdotool', 'search', '--sync', '--onlyvisible', '--name', '^Tessary$').split()
    if not studio: fail('the studio window "Tessary" appears')
    if not poll(60, atspi_app): fail('the program is on the accessibility bus')
    return program, studio[0]

def start_demo(x, y, w, h):
    demo = subprocess.Popen(['gtk3-demo'], env=dict(os.environ, GTK_A11Y='none'), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    children.append(demo)
    ids = sh('timeout', '30', 'xdotool', 'search', '--sync', '--onlyvisible', '--pid', demo.pid).split()
    if not ids: fail('gtk3-demo appears')
    def placed():
        sh('xdotool', 'windowmove', '--sync', ids[0], x, y, 'windowsize', '--sync', ids[0], w, h)
        return geometry(ids[0])[2:] == (w, h) and geometry(ids[0])
    where = poll(10, placed, 0.5)
    if not where: fail('gtk3-demo placed at %d,%d %dx%d' % (x, y, w, h))
    return ids[0], where

def packages():
    return sorted(os.path.join(r, d) for r, ds, fs in os.walk(home + '/videos') for d in ds if d.endswith('.vorlane'))

def stream(package, name):
    """The records of the package's event stream file whose name starts with `name`."""
    for root, dirs, files in os.walk(package):
        for f in files:
            if f.lower().startswith(name.lower()): return json.load(open(os.path.join(root, f)))
    return []

# ==================================================================================================
def run_window_take():
    program, studio = start_program()
    sh('xdotool', 'windowmove', '--sync', studio, 1300, 600, 'windowsize', '--sync', studio, 600, 420)
    # Off the middle of the screen, higher than centred, and left of where the set-up panel opens.
    demo, (wx, wy, ww, wh) = start_demo(60, 150, 560, 656)
    check(wy + wh / 2 < 1080 / 2 - 50, 'gtk3-demo at %d,%d %dx%d, above the screen\'s middle' % (wx, wy, ww, wh))
    shot('01-demo')

    # The flow in window mode; a click on gtk3-demo chooses it; the set-up's Record starts the countdown.
    pointer_to(1600, 300)
    sh('xdotool', 'key', '--clearmodifiers', 'ctrl+shift+2')
    if not check(wait_for('Ready to record', seconds=20) is not None, 'the hot key opens the set-up panel'): finish()
    # A checkable button, which the accessibility bus may name a toggle button.
    window_mode = wait_for('Window', None, 10, inside='Recording setup')
    if window_mode is None:
        print('in the set-up: %s' % [(r, nm) for r, nm, n in elements() if nm][:80])
    if not check(window_mode is not None, 'the set-up offers "Window"'): finish()
    click(window_mode)
    time.sleep(0.8)
    click_at(wx + 300, wy + 300)
    time.sleep(0.8)
    shot('02-window-chosen')
    record = find('Record', 'push button', inside='Recording setup')
    check(record is not None and record.get_state_set().contains(Atspi.StateType.ENABLED),
          'the set-up\'s Record is enabled once gtk3-demo is chosen')
    if record: click(record)
    if not check(wait_for('Stop recording', 'push button', 15) is not None, 'the take starts after the countdown'):
        finish()
    # The take's clock starts at its first written frame: a click before it has no time in the take
    # (a sanitizer build's first frame, or a busy machine's, comes seconds after the Stop button). The
    # bar's clock names the take's time: the clicks wait till it has passed a second.
    def take_time_passed():
        for role, name, node in elements():
            if re.match(r'Recording, (\d\d):(\d\d):(\d\d)$', name) and not name.endswith('00:00:00'):
                return name
        return None
    check(poll(30 * time_factor(), take_time_passed, 0.2) is not None, 'the bar\'s clock counts the take\'s time')

    # Three clicks on the demo list's rows; a rest on the last one, then one lower on the list.
    points = [(wx + 100, wy + 86), (wx + 110, wy + 200), (wx + 90, wy + 320)]
    for px, py in points:
        click_at(px, py)
        time.sleep(0.8)
    time.sleep(1.0)
    rest_on = time.monotonic()
    time.sleep(1.2)
    aside = (wx + 100, wy + 520)   # lower on the list: the same arrow, no click
    pointer_to(*aside)
    time.sleep(1.5)
    rest_aside = time.monotonic()
    time.sleep(1.2)
    shot('03-during-take')
    click(find('Stop recording', 'push button'))

    # The editor: the black background, then the export.
    black = wait_for('Black background', 'push button', 120)
    if not check(black is not None, 'the editor opens after the stop'): finish()
    time.sleep(1.0)
    click(black)
    time.sleep(1.0)
    package = packages()[0] if packages() else None
    if not check(package is not None, 'a package was made'): finish()

    presses = [r for r in stream(package, 'mouseclicks') if r.get('type') == 'mouseDown']
    check(len(presses) >= len(points), 'the clicks stream holds the %d clicks: %d' % (len(points), len(presses)))
    # The program hands its accessibility connection to the take's recorder: the rows clicked are named.
    named = [r.get('elementRole') for r in presses if r.get('elementRole')]
    check(bool(named), 'the clicks on gtk3-demo carry the element under them: %s' % named)
    for (px, py), record in zip(points, presses):
        x, y = record.get('x', -999), record.get('y', -999)
        wanted = (px - wx, py - wy)
        check(abs(x - wanted[0]) <= 2 and abs(y - wanted[1]) <= 2,
              'the click at %d,%d in the window is stored at %.1f,%.1f' % (wanted[0], wanted[1], x, y))

    path = os.path.join(home, 'window-take')
    click(find('Export', 'push button'))
    sheet = poll(20, lambda: sh('xdotool', 'search', '--onlyvisible', '--name', '^Export Video$').split())
    if not check(bool(sheet), 'Export opens its sheet'): finish()
    time.sleep(1.0)
    click(find('Export', 'push button', last=True))
    dialog = poll(20, lambda: [w for w in sh('xdotool', 'search', '--onlyvisible', '--name', '^Export Video$').split()
                               if w not in sheet])
    if not check(bool(dialog), 'the save dialog opens'): finish()
    sh('xdotool', 'windowactivate', '--sync', dialog[0])
    typed = type_path(path, lambda: [n for r, nm, n in elements() if r == 'text'])
    shot('04-save-dialog')
    check(typed, 'the save dialog holds %s' % path)
    sh('xdotool', 'key', 'Return')
    exported = path + '.mp4'
    done = poll(240, lambda: os.path.isfile(exported) and
                not sh('xdotool', 'search', '--onlyvisible', '--name', '^Export Video$').strip(), 0.5)
    if not check(bool(done), 'the export wrote %s' % exported): finish()
    shutil.copy(exported, os.path.join(SHOTS, 'export.mp4'))

    # Where the window lies in the export: the bounding box of what is not the black background.
    start = json.load(open(os.path.join(package, 'recording', 'metadata.json')))['processTimeStartMs'] / 1000.0
    frames = []
    for name, at in (('on-item', rest_on - start), ('aside', rest_aside - start)):
        path_png = os.path.join(SHOTS, '04-export-%s.png' % name)
        subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-ss', '%.3f' % at, '-i', exported, '-frames:v', '1',
                        path_png], check=True)
        frames.append(pixels(path_png))
    w, h, on_item = frames[0]
    _, _, off_item = frames[1]
    lit = [(x, y) for y in range(0, h, 2) for x in range(0, w, 2)
           if sum(on_item[(y * w + x) * 3:(y * w + x) * 3 + 3]) > 3 * 60]
    if not check(bool(lit), 'the export shows the window on the black background'): finish()
    left, top = min(x for x, y in lit), min(y for x, y in lit)
    right, bottom = max(x for x, y in lit), max(y for x, y in lit)
    scale = (right - left) / float(ww)
    print('     the window lies at %d,%d–%d,%d of the %dx%d export (scale %.3f)' % (left, top, right, bottom, w, h, scale))
    check(abs((bottom - top) / float(wh) - scale) < 0.03, 'the window keeps its shape in the export')

    # The pointer: what differs between the two rests (nothing else moved). Near each rest's place,
    # mapped into the export, the drawn pointer must be found; with the window placed wrongly it
    # would be drawn a hundred pixels away.
    def changed_near(cx, cy, reach):
        n = 0
        for y in range(int(cy - reach), int(cy + reach)):
            for x in range(int(cx - reach), int(cx + reach)):
                if 0 <= x < w and 0 <= y < h:
                    i = (y * w + x) * 3
                    if sum(abs(on_item[i + k] - off_item[i + k]) for k in range(3)) > 120: n += 1
        return n
    last = points[-1]
    for label, (px, py) in (('on the last clicked item', last), ('lower on the list', aside)):
        ex, ey = left + (px - wx) * scale, top + (py - wy) * scale
        # The arrow hangs down and right from its tip.
        here = changed_near(ex + 6, ey + 8, 12)
        higher = changed_near(ex + 6, ey + 8 - (1080 - 2 * wy - wh) * scale, 12)
        check(here > 20, 'the export draws the pointer %s at %.0f,%.0f (%d changed pixels there, %d where the '
              'wrongly placed window would put it)' % (label, ex, ey, here, higher))
    sh('xdotool', 'key', '--clearmodifiers', 'ctrl+q')
    try: program.wait(30 * time_factor())
    except subprocess.TimeoutExpired: pass

# ==================================================================================================
def run_setup_panel():
    compositor = subprocess.Popen(['xcompmgr'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    children.append(compositor)
    program, studio = start_program()
    time.sleep(1.0)
    pointer_to(960, 540)
    sh('xdotool', 'key', '--clearmodifiers', 'ctrl+shift+2')
    if not check(wait_for('Ready to record', seconds=20) is not None, 'the hot key opens the set-up panel'): finish()
    # The record button of the screen under the pointer sits in the middle of the screen, where the
    # set-up panel is centred too.
    time.sleep(1.5)
    setup = shot('01-setup')
    panel = sh('xdotool', 'search', '--onlyvisible', '--name', '^Recording setup$').split()
    if not check(bool(panel), 'the set-up panel\'s window is on screen'): finish()
    px, py, pw, ph = geometry(panel[0])
    check(px < 960 - 36 and px + pw > 960 + 36 and py < 540 - 36 and py + ph > 540 + 36,
          'the set-up panel (%d,%d %dx%d) covers the middle of the screen' % (px, py, pw, ph))
    middle = (960 - 40, 540 - 40, 960 + 40, 540 + 40)
    red = count(setup, RECORD_RED, middle)
    check(red < 40, 'the record button is not drawn over the set-up panel (%d red pixels in the middle)' % red)

    combo = None
    seen = False
    for role, name, node in elements():
        if role == 'label' and name == 'Microphone': seen = True
        elif seen and role == 'combo box':
            combo = node
            break
    if not check(combo is not None, 'the set-up has a microphone picker'): finish()
    cx, cy, cw, ch = extents(combo)
    picker = shot('02-picker')
    check(count(picker, RECORD_RED, (cx, cy, cx + cw, cy + ch)) < 20, 'the microphone picker is not covered')
    click(combo)
    time.sleep(1.0)
    opened = shot('03-picker-open')
    red = count(opened, RECORD_RED, middle)
    check(red < 40, 'the open microphone list is not covered by the record button (%d red pixels)' % red)
    sh('xdotool', 'key', 'Escape')
    time.sleep(0.5)
    sh('xdotool', 'key', 'Escape')
    check(bool(poll(10, lambda: find('Ready to record') is None)), 'Escape closes the flow')
    sh('xdotool', 'key', '--clearmodifiers', 'ctrl+q')
    try: program.wait(30 * time_factor())
    except subprocess.TimeoutExpired: pass

{'window-take': run_window_take, 'setup-panel': run_setup_panel}[RUN]()
finish()
