"""The bookkeeping of a running-program check: its verdicts, the processes it started, their logs,
and its end (the processes stopped, a sanitizer report in any of their logs failing the check, its
private folders removed, the exit status from the verdicts).

Run as a script, it answers the shell checks (program-session.sh) with the same reading of a log:
    program_check.py report <log>…    prints the sanitizer reports of the logs; status 1 if there is one
"""
import os, re, shutil, subprocess, sys, time

# A program of a sanitizer build writes its report into its log and ends with a status of its own (a
# segmentation fault too: the sanitizer keeps that signal from the program's crash reporter, so the
# log has its report with the stack); the libraries' known leaks are suppressed as in the test
# programs (program-session.sh sets the same). Options given to the check win.
_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'sanitizers')
os.environ.setdefault('ASAN_OPTIONS', 'abort_on_error=0:halt_on_error=1:allow_user_segv_handler=0')
os.environ.setdefault('LSAN_OPTIONS', 'suppressions=' + os.path.normpath(os.path.join(_SUPPRESSIONS, 'lsan.supp')))
os.environ.setdefault('UBSAN_OPTIONS', 'print_stacktrace=1:halt_on_error=1')

SANITIZER_REPORT = re.compile(r'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:')


def time_factor():
    """How much longer than a release build's the program under check may take for a step (a
    sanitizer build's tests set VORLANE_CHECK_TIME_FACTOR): waits are stretched by it, never what is
    measured."""
    try:
        return max(1.0, float(os.environ.get('VORLANE_CHECK_TIME_FACTOR', '1')))
    except ValueError:
        return 1.0


def sanitizer_report(path, lines=60):
    """The first sanitizer report in a program's log with what follows it, or '' when there is none."""
    try:
        with open(path, errors='replace') as log:
            text = log.read().splitlines()
    except OSError:
        return ''
    for i, line in enumerate(text):
        if SANITIZER_REPORT.search(line):
            return '\n'.join(text[i:i + lines])
    return ''


class ProgramCheck:
    def __init__(self, shots):
        self.shots = shots
        self.failures = []
        self.children = []
        self._folders = []
        self._logs = []
        self._began = time.monotonic()

    def remove_at_end(self, folder, keep_on_failure=False):
        self._folders.append((folder, keep_on_failure))

    def program_log(self, path):
        """A new log file for a started program's output, read for a sanitizer report at the end."""
        self._logs.append(path)
        return open(path, 'w')

    def check(self, ok, what):
        # The seconds since the check began: on a failure under load, which wait ran long.
        print('%s[%5.1f s] %s' % ('ok   ' if ok else 'FAIL ', time.monotonic() - self._began, what), flush=True)
        if not ok:
            if not self.failures: self._first_failure_state()
            self.failures.append(what)
        return ok

    def _first_failure_state(self):
        # Whether the processes the check started still run, when the first verdict fails: a check
        # that cannot see the program any more tells a crash from a wait that ran out.
        for child in self.children:
            status = child.poll()
            if status is not None:
                print('note: %s ended with status %s' % (' '.join(map(str, child.args))[:80], status), flush=True)

    def _print_log_tails(self, lines=40):
        # The test's output is all a CI run keeps: the end of each program's log goes with a failure.
        for path in self._logs:
            try:
                with open(path, errors='replace') as log:
                    tail = log.read().splitlines()[-lines:]
            except OSError:
                continue
            print('---- the last %d lines of %s ----\n%s' % (len(tail), os.path.basename(path), '\n'.join(tail)))

    def finish(self):
        if self.failures: self._first_failure_state()
        # Ended by SIGTERM, as a logout would: a program of a sanitizer build reports its teardown too.
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try: child.wait(10 * time_factor())
                except subprocess.TimeoutExpired: child.kill()
        for log in self._logs:
            report = sanitizer_report(log)
            self.check(not report, 'no sanitizer report in %s%s' % (os.path.basename(log), ':\n' + report if report else ''))
        if self.failures: self._print_log_tails()
        for folder, keep_on_failure in self._folders:
            if not (keep_on_failure and self.failures): shutil.rmtree(folder, ignore_errors=True)
        print('%d failure(s); screenshots in %s' % (len(self.failures), self.shots))
        sys.exit(1 if self.failures else 0)

    def fail(self, what):
        self.check(False, what)
        self.finish()


def sh(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True).stdout


def pointer_to(x, y):
    """Moves the pointer to (x, y) and returns once it is there. xdotool's --sync waits for the
    pointer to move, which it never does when it is there already (xdotool gives up after 15 s)."""
    here = dict(item.split('=', 1) for item in sh('xdotool', 'getmouselocation', '--shell').split() if '=' in item)
    if (here.get('X'), here.get('Y')) == (str(int(x)), str(int(y))): return
    sh('xdotool', 'mousemove', '--sync', int(x), int(y))


def type_path(path, text_fields):
    """Types `path` into the focused file-name field of a save dialog and reads it back from the
    program (`text_fields()`: the accessible text elements showing). A key typed while the field's
    completion list opens can be lost, so the field is cleared and the path typed again; when that
    keeps losing a key, the path is put into the focused field through accessibility. Whether the
    field held the path."""
    import time
    from gi.repository import Atspi

    def holds_path():
        for node in text_fields():
            try:
                if Atspi.Text.get_text(node, 0, -1) == path: return True
            except Exception:
                pass
        return False

    def wait_held():
        end = time.monotonic() + 3
        while time.monotonic() < end:
            if holds_path(): return True
            time.sleep(0.2)
        return False

    for attempt in range(2):
        sh('xdotool', 'key', '--clearmodifiers', 'ctrl+a')
        sh('xdotool', 'type', '--delay', 40, path)
        if wait_held(): return True
    print('note: typing lost a key twice; the path is filled in through accessibility')
    for node in text_fields():
        try:
            if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                Atspi.EditableText.set_text_contents(node, path)
                break
        except Exception:
            pass
    return wait_held()


if __name__ == '__main__':
    if len(sys.argv) < 2 or sys.argv[1] != 'report':
        sys.exit('usage: program_check.py report <log>…')
    found = False
    for path in sys.argv[2:]:
        report = sanitizer_report(path)
        if report:
            print('%s:\n%s' % (path, report))
            found = True
    sys.exit(1 if found else 0)


# Pictures as (width, height, RGB bytes): how many pixels in `rect` (x0, y0, x1, y1; default the
# whole picture) pass `test`, and a test for a colour within a tolerance per channel.
def count(picture, test, rect=None):
    w, h, raw = picture
    x0, y0, x1, y1 = rect if rect else (0, 0, w, h)
    n = 0
    for y in range(max(0, y0), min(h, y1)):
        row = y * w * 3
        for x in range(max(0, x0), min(w, x1)):
            if test(raw[row + 3 * x], raw[row + 3 * x + 1], raw[row + 3 * x + 2]): n += 1
    return n

def near(color, tolerance=40):
    return lambda r, g, b: abs(r - color[0]) < tolerance and abs(g - color[1]) < tolerance and abs(b - color[2]) < tolerance
