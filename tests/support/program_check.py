"""The bookkeeping of a running-program check: its verdicts, the processes it started, and its end
(the processes stopped, its private folders removed, the exit status from the verdicts)."""
import shutil, subprocess, sys


class ProgramCheck:
    def __init__(self, shots):
        self.shots = shots
        self.failures = []
        self.children = []
        self._folders = []

    def remove_at_end(self, folder, keep_on_failure=False):
        self._folders.append((folder, keep_on_failure))

    def check(self, ok, what):
        print(('ok   ' if ok else 'FAIL ') + what, flush=True)
        if not ok: self.failures.append(what)
        return ok

    def finish(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try: child.wait(5)
                except subprocess.TimeoutExpired: child.kill()
        for folder, keep_on_failure in self._folders:
            if not (keep_on_failure and self.failures): shutil.rmtree(folder, ignore_errors=True)
        print('%d failure(s); screenshots in %s' % (len(self.failures), self.shots))
        sys.exit(1 if self.failures else 0)

    def fail(self, what):
        self.check(False, what)
        self.finish()


def sh(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True).stdout
