#!/usr/bin/env python3
# The recording controls in the running program on the test desktop (scripts/test-services.sh:
# Xvfb + jwm, AT-SPI, PulseAudio with the pipe microphone), with xcompmgr and gtk3-demo: Ctrl+Shift+2,
# Return on the set-up panel, the countdown, the bar running and paused, the microphone switched off
# and on again by clicking its switch on the bar, stop. The saved project's muted microphone span
# lies where the clicks were (±0.2 s), and the take's video at the toolbar's rectangle shows what lies
# beneath the toolbar, not the toolbar. Every step keeps a screenshot.
# Usage: recording_controls_program.py <vorlane program> <folder for screenshots>
import json, math, os, shutil, struct, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'support'))
from screen_settle import settle
from program_check import ProgramCheck, pointer_to, sh, time_factor

PROGRAM, SHOTS = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
ATSPI = os.path.join(HERE, '..', '..', '..', 'support', 'desktop_atspi.py')
SKIP = 77
os.makedirs(SHOTS, exist_ok=True)
if not os.environ.get('DISPLAY') or not os.environ.get('VORLANE_TEST_MIC_FIFO'):
    print('needs the test desktop (scripts/test-services.sh)')
    sys.exit(SKIP)
for tool in ('xdotool', 'gtk3-demo', 'xcompmgr', 'ffmpeg', 'ffprobe', 'xwininfo'):
    if not shutil.which(tool):
        print('missing %s' % tool)
        sys.exit(SKIP)

run = ProgramCheck(SHOTS)
check, fail, finish = run.check, run.fail, run.finish
failures, children = run.failures, run.children

def atspi(*args):
    """desktop_atspi.py's answer, or None when it fails."""
    done = subprocess.run(['/usr/bin/python3', ATSPI, *[str(a) for a in args]], capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None

def click_named(prefix, seconds=5):
    """Clicks the showing element whose name starts with `prefix`; returns the wall-clock time of the
    click (the middle of the xdotool call) and the element's full name."""
    name = atspi('wait', prefix, seconds)
    if not name: return None, None
    where = atspi('find', name)
    if not where: return None, name
    x, y = where.split()
    pointer_to(x, y)
    time.sleep(0.2)
    before = time.time()
    sh('xdotool', 'click', '1')
    return (before + time.time()) / 2, name

# ---- the screen ----------------------------------------------------------------------------------
def geometry(wid):
    info = sh('xwininfo', '-id', wid)
    get = lambda key: int(info.split(key)[1].split()[0])
    return get('Absolute upper-left X:'), get('Absolute upper-left Y:'), get('Width:'), get('Height:')

def shot(name):
    path = os.path.join(SHOTS, name + '.png')
    subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-f', 'x11grab', '-i', os.environ['DISPLAY'],
                    '-frames:v', '1', path], check=True)
    return path

def rgb(path, rect, at=None):
    """The rectangle (x, y, w, h) of a picture or of a movie's frame at `at` seconds, as rgb24 bytes."""
    x, y, w, h = rect
    args = ['ffmpeg', '-loglevel', 'error']
    if at is not None: args += ['-ss', '%.3f' % at]
    args += ['-i', path, '-frames:v', '1', '-vf', 'crop=%d:%d:%d:%d' % (w, h, x, y), '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']
    return subprocess.run(args, capture_output=True, check=True).stdout

def mean_difference(a, b):
    n = min(len(a), len(b))
    return sum(abs(a[i] - b[i]) for i in range(0, n, 3)) / max(1, n // 3) if n else 255

def count_near(raw, color, tolerance=40):
    return sum(1 for i in range(0, len(raw) - 2, 3)
               if all(abs(raw[i + k] - color[k]) < tolerance for k in range(3)))

# ---- the pipe microphone: a soft tone the whole time, so the muted stretch is audible as missing ----
class PipeTone:
    def __init__(self, fifo):
        self.fd = os.open(fifo, os.O_WRONLY)
        self.stop = False
        threading.Thread(target=self.pump, daemon=True).start()
    def pump(self):
        rate, chunk, written, start = 48000, 480, 0, time.monotonic()
        while not self.stop:
            samples = [int(6000 * math.sin(2 * math.pi * 440 * (written + i) / rate)) for i in range(chunk)]
            os.write(self.fd, struct.pack('<%dh' % chunk, *samples))
            written += chunk
            ahead = start + written / rate - time.monotonic()
            if ahead > 0.02: time.sleep(ahead - 0.02)

# ---- the private user: the microphone on (the pipe microphone), system audio off ---------------------
home = tempfile.mkdtemp(prefix='vorlane-controls-')
run.remove_at_end(home)
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + '/config', XDG_DATA_HOME=home + '/data',
           XDG_CACHE_HOME=home + '/cache', XDG_VIDEOS_DIR=home + '/videos', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
           QT_QPA_PLATFORM='xcb')
os.makedirs(home + '/config/Vorlane')
with open(home + '/config/Vorlane/Vorlane.conf', 'w') as f:
    f.write('[General]\nisMicrophoneEnabled=true\nselectedMicrophoneDeviceID=pipemic\nisSystemAudioEnabled=false\n')

compositor = subprocess.Popen(['xcompmgr'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
children.append(compositor)
tone = PipeTone(os.environ['VORLANE_TEST_MIC_FIFO'])

# gtk3-demo where the toolbar will open: centred, above the foot of the screen.
demo = subprocess.Popen(['gtk3-demo'], env=dict(os.environ, GTK_A11Y='none'), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
children.append(demo)
demo_window = sh('timeout', '30', 'xdotool', 'search', '--sync', '--onlyvisible', '--pid', demo.pid).split()
if not demo_window: fail('gtk3-demo appears')
demo_window = demo_window[0]
# Its list of demos (dark names on light rows) lies under the toolbar's left part.
sh('xdotool', 'windowmove', '--sync', demo_window, 620, 360, 'windowsize', '--sync', demo_window, 1000, 680)

log = run.program_log(os.path.join(SHOTS, 'program.log'))
program = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
children.append(program)
studio = sh('timeout', 20 * time_factor(), 'xdotool', 'search', '--sync', '--onlyvisible', '--name', '^Tessary$').split()
if not studio: fail('the studio window "Tessary" appears')
settle()
# The studio window out of the way; gtk3-demo in front; the pointer in the middle of the screen.
sh('xdotool', 'windowmove', '--sync', studio[0], 0, 0, 'windowsize', '--sync', studio[0], 420, 300)
sh('xdotool', 'windowactivate', '--sync', demo_window)
pointer_to(960, 300)
settle()
reference = shot('01-before')

# (1) Ctrl+Shift+2: the set-up panel with the microphone's meter; Return starts the countdown.
sh('xdotool', 'key', '--clearmodifiers', 'ctrl+shift+2')
check(atspi('wait', 'Ready to record', 15) is not None, '(1) the set-up panel is on screen (AT-SPI)')
check(atspi('wait', 'Microphone level', 5) is not None, '(1) the microphone meter shows (microphone on)')
time.sleep(0.8)
shot('02-setup')
setup = sh('xdotool', 'search', '--onlyvisible', '--name', '^Recording setup$').split()
if setup: sh('xdotool', 'windowactivate', '--sync', setup[0])
sh('xdotool', 'key', 'Return')
time.sleep(0.6)
shot('03-countdown')

# (2) The bar appears once the take runs.
if atspi('wait', 'Stop recording', 12) is None: fail('(2) the recording bar appears after the countdown')
take_began = time.time()
toolbar = sh('xdotool', 'search', '--name', '^Capture toolbar$').split()
if not toolbar: fail('(2) the toolbar window is there')
tx, ty, tw, th = geometry(toolbar[-1])
check(ty > 700 and tw > 300, '(2) the toolbar at %d,%d %dx%d, over gtk3-demo' % (tx, ty, tw, th))
time.sleep(1.0)
running_time = time.time()
running = shot('04-bar-running')
# The bar's plate differs from what lies under it; its clock dot is red.
bar = rgb(running, (tx, ty, tw, th))
under = rgb(reference, (tx, ty, tw, th))
check(mean_difference(bar, under) > 30, '(2) the screen shows the toolbar over gtk3-demo (difference %.0f)' %
      mean_difference(bar, under))
check(count_near(bar, (255, 0, 0)) > 30, '(2) the running bar\'s dot is red')

# (3) The microphone switched off and, two seconds later, on again, by clicks on its switch.
off_at, name = click_named('Microphone on.')
check(off_at is not None, '(3) the microphone switch reads "%s"' % name)
check(atspi('wait', 'Microphone off.', 3) is not None, '(3) after the click it reads "Microphone off…"')
time.sleep(2.0)
shot('05-microphone-off')
on_at, name = click_named('Microphone off.')
check(on_at is not None and atspi('wait', 'Microphone on.', 3) is not None, '(3) a second click turns it on again')
time.sleep(1.0)

# (4) Pause: the yellow dot and the play symbol's "Resume recording"; then resume.
paused_at, _ = click_named('Pause recording')
check(paused_at is not None and atspi('wait', 'Resume recording', 3) is not None, '(4) Pause turns into Resume')
time.sleep(1.0)
# The clock group blinks every half second: of the pictures some show the yellow dot at full
# strength and some dimmed. One grab of the bar's rectangle takes pictures for two seconds at eight a
# second (starting the grabber is what takes long on a busy machine, not the pictures), again till
# both phases were seen (at most 30 s).
def bar_pictures(seconds=2.0, rate=8):
    """The bar's rectangle, `rate` pictures a second for `seconds`, as rgb24 byte strings."""
    grab = subprocess.run(['ffmpeg', '-loglevel', 'error', '-f', 'x11grab', '-framerate', str(rate),
                           '-video_size', '%dx%d' % (tw, th), '-i', '%s+%d,%d' % (os.environ['DISPLAY'], tx, ty),
                           '-t', str(seconds), '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], capture_output=True)
    size = tw * th * 3
    return [grab.stdout[i:i + size] for i in range(0, len(grab.stdout) - size + 1, size)]

shot('06-bar-paused')
yellows = []
deadline = time.time() + 30 * time_factor()
while time.time() < deadline:
    yellows += [count_near(picture, (255, 255, 0)) for picture in bar_pictures()]
    if yellows and max(yellows) > 30 and min(yellows) < max(yellows) // 2:
        break
k = len(yellows)
check(max(yellows) > 30, '(4) the paused bar\'s dot is yellow (%s pixels)' % yellows)
check(min(yellows) < max(yellows) // 2, '(4) the paused clock blinks (%s yellow pixels in %d pictures)' % (yellows, k))
click_named('Resume recording')
check(atspi('wait', 'Pause recording', 3) is not None, '(4) Resume returns to recording')
time.sleep(1.0)

# (5) Stop; the editor opens; Ctrl+S saves the project; Ctrl+Q ends the program.
click_named('Stop recording')
# The take is made into a project first: up to a minute and a half (a wait whose every question
# takes long when the program does not answer still ends in time).
check(atspi('wait', 'Export', 90 * time_factor()) is not None, '(5) the editor opens after Stop')
settle()
shot('07-editor')
sh('xdotool', 'windowactivate', '--sync', studio[0])
def projects():
    return {os.path.join(r, 'project.json'): os.stat(os.path.join(r, 'project.json')).st_mtime_ns
            for r, ds, fs in os.walk(home) if r.endswith('.vorlane') and 'project.json' in fs}
before_save = projects()
sh('xdotool', 'key', '--clearmodifiers', 'ctrl+s')
end = time.monotonic() + 20
while projects() == before_save and time.monotonic() < end: time.sleep(0.1)   # Ctrl+S writes project.json
sh('xdotool', 'key', '--clearmodifiers', 'ctrl+q')
try:
    status = program.wait(20 * time_factor())
except subprocess.TimeoutExpired:
    shot('08-not-quit')
    status = None
check(status == 0, '(5) Ctrl+Q ends the program with status 0 (%s)' % status)
tone.stop = True

# ---- the saved project -----------------------------------------------------------------------------
packages = [os.path.join(r, d) for r, ds, fs in os.walk(home) for d in ds if d.endswith('.vorlane')]
if not check(len(packages) == 1, 'one .vorlane package was saved: %s' % packages): finish()
package = packages[0]
project = json.load(open(os.path.join(package, 'project.json')))

def found(node, test, out):
    if isinstance(node, dict):
        if test(node): out.append(node)
        for v in node.values(): found(v, test, out)
    elif isinstance(node, list):
        for v in node: found(v, test, out)
    return out

files = [os.path.join(r, f) for r, ds, fs in os.walk(package) for f in fs]
start_ms = None
for path in files:
    if path.endswith('.json') and 'unixTimeStartMs' in open(path, errors='replace').read():
        start_ms = found(json.load(open(path)), lambda n: 'unixTimeStartMs' in n, [])[0]['unixTimeStartMs']
if not check(start_ms is not None, 'the take\'s metadata holds its start (unixTimeStartMs)'): finish()
take_start = start_ms / 1000.0
print('take start %.3f (the bar appeared at %.3f)' % (take_start, take_began))

tracks = found(project, lambda n: n.get('audioSource') == 'microphone' and 'segments' in n, [])
muted = [(s['startTime'], s['endTime']) for t in tracks for s in t['segments'] if s.get('isMuted')]
clicks = (off_at - take_start, on_at - take_start) if off_at and on_at else None
check(len(muted) == 1, 'the microphone track has one muted stretch: %s (clicks at %s)' % (muted, clicks))
if muted and clicks:
    check(abs(muted[0][0] - clicks[0]) <= 0.2, 'muted from %.2f s; the off click at %.2f s' % (muted[0][0], clicks[0]))
    check(abs(muted[0][1] - clicks[1]) <= 0.2, 'muted until %.2f s; the on click at %.2f s' % (muted[0][1], clicks[1]))

# The take's video at the toolbar's rectangle, when the running bar was on screen: what lay beneath.
videos = [f for f in files if os.path.splitext(f)[1] in ('.mov', '.mp4') and 'camera' not in f.lower()
          and 'webcam' not in f.lower()]
videos.sort(key=os.path.getsize, reverse=True)
if check(bool(videos), 'the package holds the screen video: %s' % videos):
    size = sh('ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries', 'stream=width,height',
              '-of', 'csv=p=0', videos[0]).strip()
    check(size == '1920,1080', 'the video is the whole 1920×1080 screen (%s)' % size)
    shutil.copy(videos[0], os.path.join(SHOTS, 'take' + os.path.splitext(videos[0])[1]))
    at = running_time - take_start
    frame = rgb(videos[0], (tx, ty, tw, th), at)
    subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-ss', '%.3f' % at, '-i', videos[0], '-frames:v', '1',
                    os.path.join(SHOTS, '09-take-frame.png')])
    # gtk3-demo's window is light where the toolbar's plate is dark. (On the screen the window
    # manager draws the inactive gtk3-demo translucent through the compositor, a little darker than
    # the window's own pixels that the take puts there: the difference to the screen before the flow
    # is that translucency, not the toolbar.)
    level = lambda raw: sum(raw[i] for i in range(0, len(raw), 3)) / max(1, len(raw) // 3)
    beneath, toolbar_difference = mean_difference(frame, under), mean_difference(frame, bar)
    check(level(frame) > 200 and level(bar) < level(frame) - 80, 'the video at the toolbar\'s rectangle is gtk3-demo\'s light window '
          '(level %.0f), where the screen showed the dark toolbar (level %.0f)' % (level(frame), level(bar)))
    check(beneath < 40, 'it is close to what lay there before the flow (difference %.1f)' % beneath)
    check(toolbar_difference > 100, 'and far from the toolbar (difference %.1f)' % toolbar_difference)
    # The list's names under the toolbar's left part are in the video as they were on the screen.
    names = lambda raw: sum(1 for i in range(0, len(raw) - 2, 3) if raw[i] + raw[i + 1] + raw[i + 2] < 3 * 120)
    left = (tx, ty + 14, 140, th - 28)
    video_names, screen_names = names(rgb(videos[0], left, at)), names(rgb(reference, left))
    check(video_names > 40 and abs(video_names - screen_names) < max(40, screen_names // 3),
          'the demo list\'s names under the toolbar are in the video (%d dark pixels; %d on the screen before)' %
          (video_names, screen_names))
    check(count_near(frame, (255, 0, 0)) == 0 and count_near(frame, (0x7a, 0x5a, 0xe0), 30) == 0,
          'no red recording dot and no accent border in the video')
finish()
